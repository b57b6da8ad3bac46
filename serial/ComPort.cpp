// The serial-port component over QSerialPort.
#include "serial/ComPort.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// Unix 98 pseudo-terminal slaves: the kernel's device majors 136 to 143.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
// Tries while waiting in which a device that is there may still refuse: udev gives a new device
// node its group and permissions a moment after it appears.
constexpr int kRefusalsWhileSettling = 3;
constexpr int kLongestPortNumberDigits = 9;

bool isPlainNumber(const QString &text)
{
    return !text.isEmpty() && text.size() <= kLongestPortNumberDigits
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

TComPort::TComPort(QObject *parent)
    : QObject(parent)
    , m_serial(new QSerialPort(this))
{
    connect(m_serial, &QSerialPort::readyRead, this, &TComPort::onReadyRead);
    connect(m_serial, &QSerialPort::errorOccurred, this, &TComPort::onError);
    m_waitTimer.setInterval(kWaitIntervalMs);
    connect(&m_waitTimer, &QTimer::timeout, this, &TComPort::tryWhileWaiting);
}

TComPort::~TComPort()
{
    Close();
}

TDeviceLookup TComPort::LookUpDevice(const QString &port, const TPathQueries &paths)
{
#ifdef Q_OS_LINUX
    if (!port.startsWith(QLatin1String("COM")))
        return TDeviceLookup{port, QString()};
    // a file of that name is the user's choice, also when the device it names is gone
    if (paths.Exists(port))
        return TDeviceLookup{QDir::current().absoluteFilePath(port), QString()};
    const QString target = paths.LinkTarget(port);
    if (!target.isEmpty())
        return TDeviceLookup{QString(), tr("no such device: %1 links to %2, which is not there").arg(port, target)};
    const QString text = port.mid(3);
    const int n = isPlainNumber(text) ? text.toInt() : 0;
    if (n < 1) {
        return TDeviceLookup{QString(), tr("no such device: %1 names no device; make it a link to one, "
                                           "e.g. ln -s /dev/ttyUSB0 %1 in the program's folder").arg(port)};
    }
    QStringList tried;
    for (const char *kind : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"}) {
        const QString device = QLatin1String(kind) + QString::number(n - 1);
        if (paths.Exists(device))
            return TDeviceLookup{device, QString()};
        tried << device;
    }
    return TDeviceLookup{QString(), tr("no such device: %1 reaches %2, %3 or %4, none present")
                                        .arg(port, tried.at(0), tried.at(1), tried.at(2))};
#else
    Q_UNUSED(paths);
    return TDeviceLookup{port, QString()};
#endif
}

TPathQueries TComPort::RealPaths()
{
    return TPathQueries{[](const QString &path) { return QFileInfo::exists(path); },
                        [](const QString &path) { return QFileInfo(path).symLinkTarget(); },
                        [](const QString &path) { return QFileInfo(path).canonicalFilePath(); }};
}

TDeviceLookup TComPort::LookUpDevice(const QString &port)
{
    return LookUpDevice(port, RealPaths());
}

void TComPort::fail(TOpenFailure failure, const QString &reason)
{
    m_failure = failure;
    m_status = reason;
    closeDevice();
    throw EComPort(reason.toStdString());
}

void TComPort::Open()
{
    if (Connected())
        return;
    m_failure = TOpenFailure::None;
    const TDeviceLookup found = lookUp();
    if (found.Device.isEmpty())
        fail(TOpenFailure::NoDevice, found.Missing);
    const QString device = found.Device;
    const QString where = device == m_port ? device : tr("%1 (%2)").arg(m_port, device);
    bool pseudoTerminal = false;
#ifdef Q_OS_UNIX
    // A descriptor of our own first: it tells a missing device, a refused permission and a
    // device held by another program apart, and its lock keeps out every other user, also root,
    // whom the terminal's exclusive mode does not stop. It lives exactly as long as the port.
    m_lockFd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_lockFd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            fail(TOpenFailure::NoDevice, tr("%1: no such device").arg(where));
        if (error == EACCES || error == EPERM)
            fail(TOpenFailure::Permission, tr("%1: permission denied: add your user to the dialout group").arg(where));
        if (error == EBUSY)
            fail(TOpenFailure::InUse, tr("%1: in use by another program").arg(where));
        fail(TOpenFailure::Other, tr("%1: %2").arg(where, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
        fail(TOpenFailure::InUse, tr("%1: in use by another program").arg(where));
    struct stat st;
    pseudoTerminal = ::fstat(m_lockFd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= kPtySlaveMajorFirst
                     && major(st.st_rdev) <= kPtySlaveMajorLast;
#endif
    m_serial->setPortName(device);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        switch (m_serial->error()) {
        case QSerialPort::PermissionError:
            // we could open it ourselves, so this is the lock file of another program
            fail(TOpenFailure::InUse, tr("%1: in use by another program").arg(where));
        case QSerialPort::DeviceNotFoundError:
            fail(TOpenFailure::NoDevice, tr("%1: no such device").arg(where));
        default:
            fail(TOpenFailure::Other, tr("%1: %2").arg(where, m_serial->errorString()));
        }
    }
    applyLineSettings(where, pseudoTerminal);
    // Linux has no DTR input handshake: DTR simply stays raised while the port is open.
    // A line without modem control (a pseudo-terminal) refuses both requests; that is fine.
    m_serial->setDataTerminalReady(true);
    m_serial->setRequestToSend(false);
    m_serial->clearError();
    m_openedDevice = device;
    m_lostDevice.clear();
    m_status = tr("%1: %2").arg(m_port, device);
    if (pseudoTerminal)
        m_status += tr(", a pseudo-terminal: it carries 8 data bits without parity whatever the settings say");
}

void TComPort::applyLineSettings(const QString &where, bool pseudoTerminal)
{
    bool ok = m_serial->setBaudRate(BaudRateValue(m_baudRate))
              && m_serial->setStopBits(m_stopBits == sbTwoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop)
              && m_serial->setFlowControl(QSerialPort::NoFlowControl);
    // a pseudo-terminal has no framing: the kernel keeps it at 8 bits without parity
    if (ok && !pseudoTerminal) {
        ok = m_serial->setParity(m_parity == prEven ? QSerialPort::EvenParity
                                 : m_parity == prOdd ? QSerialPort::OddParity
                                                     : QSerialPort::NoParity)
             && m_serial->setDataBits(m_dataBits == dbEight ? QSerialPort::Data8 : QSerialPort::Data7);
    }
    if (!ok)
        fail(TOpenFailure::Settings, tr("%1: line settings refused: %2").arg(where, m_serial->errorString()));
}

TDeviceLookup TComPort::lookUp() const
{
    if (m_lostDevice.isEmpty())
        return LookUpDevice(m_port);
    if (QFileInfo::exists(m_lostDevice))
        return TDeviceLookup{m_lostDevice, QString()};
    return TDeviceLookup{QString(), tr("%1: %2 is not there").arg(m_port, m_lostDevice)};
}

void TComPort::Close()
{
    m_lostDevice.clear();
    m_waitTimer.stop();
    // bytes queued by WriteCh go out first: the last set-point of a program, the minimum after
    // a safety trip; at most the time one byte may take
    if (m_serial->isOpen() && m_serial->bytesToWrite() > 0)
        m_serial->waitForBytesWritten(kCloseFlushMs);
    closeDevice();
}

void TComPort::closeDevice()
{
    if (m_serial->isOpen())
        m_serial->close();
#ifdef Q_OS_UNIX
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
#endif
}

bool TComPort::Connected() const
{
    return m_serial->isOpen();
}

void TComPort::ClearBuffer(bool input, bool output)
{
    QSerialPort::Directions directions;
    if (input)
        directions |= QSerialPort::Input;
    if (output)
        directions |= QSerialPort::Output;
    if (Connected() && directions && !m_serial->clear(directions))
        throw EComPort(m_serial->errorString().toStdString());
}

int TComPort::Read(char *buffer, int count)
{
    const qint64 n = m_serial->read(buffer, count);
    return n < 0 ? 0 : int(n);
}

int TComPort::WriteCh(char c)
{
    if (!Connected())
        return 0;
    return m_serial->write(&c, 1) == 1 ? 1 : 0;
}

void TComPort::WaitForDevice()
{
    if (Connected())
        return;
    m_refusals = 0;
    m_waitTimer.start();
}

void TComPort::tryWhileWaiting()
{
    if (Connected()) {
        m_waitTimer.stop();
        return;
    }
    if (lookUp().Device.isEmpty())
        return;   // still away: that look at the file system is all a try costs
    try {
        Open();
    } catch (const EComPort &) {
        if (m_failure == TOpenFailure::NoDevice || ++m_refusals < kRefusalsWhileSettling)
            return;
        m_waitTimer.stop();
        emit WaitEnded();
        return;
    }
    m_waitTimer.stop();
    emit DeviceBack();
}

void TComPort::onReadyRead()
{
    const qint64 waiting = m_serial->bytesAvailable();
    if (waiting > 0)
        emit RxChar(int(std::min<qint64>(waiting, INT_MAX)));
}

void TComPort::onError(QSerialPort::SerialPortError error)
{
    // A hung-up pseudo-terminal reports ReadError over and over while staying "open"; an
    // unplugged adapter reports a resource or not-found error. Either way the device is gone:
    // close at once, which also stops the flood.
    const bool gone = error == QSerialPort::ReadError || error == QSerialPort::ResourceError
        || error == QSerialPort::DeviceNotFoundError;
    if (!gone || !Connected())
        return;
    m_status = tr("%1: %2 went away").arg(m_port, m_openedDevice);
    // no flush: there is nobody to send to, and a write would only report the error again
    m_waitTimer.stop();
    closeDevice();
    m_lostDevice = m_openedDevice;
    emit DeviceLost();
}
