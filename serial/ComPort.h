// The serial-port component over QSerialPort: line settings recorded while closed and applied
// at Open, a receive event with the number of bytes waiting (on the thread that owns the port),
// exclusive use of the device, a port that closes itself when its device goes away, and waiting
// for a missing device to appear.
#pragma once

#include "base/Exception.h"
#include "serial/LineEnums.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <functional>


// Raised by Open and by the buffer operations when the device refuses.
class EComPort : public Exception
{
public:
    using Exception::Exception;
};

// Why the last Open failed. Only a missing device is worth waiting for: a refused permission,
// a device held by another program or refused settings stay so until the user acts.
enum class TOpenFailure { None, NoDevice, Permission, InUse, Settings, Other };

// Where a port name leads: the device file to open, or why there is none.
struct TDeviceLookup
{
    QString Device;    // empty when no device is there
    QString Missing;   // for the user, when Device is empty
};

// What the lookup may ask of the file system: whether a path leads to an existing file
// (following links), the target of a symbolic link (empty for anything else), and the file a
// path finally leads to through any links (what a device list compares).
struct TPathQueries
{
    std::function<bool(const QString &)> Exists;
    std::function<QString(const QString &)> LinkTarget;
    std::function<QString(const QString &)> Canonical;
};

class TComPort : public QObject
{
    Q_OBJECT

public:
    // How often a missing device is looked for while waiting.
    static constexpr int kWaitIntervalMs = 1000;
    // What closing waits for bytes still queued: the time one byte may take to be written.
    static constexpr int kCloseFlushMs = 1100;

    explicit TComPort(QObject *parent = nullptr);
    ~TComPort() override;

    QString Port() const { return m_port; }
    void SetPort(const QString &port) { m_port = port; }
    TBaudRate BaudRate() const { return m_baudRate; }
    void SetBaudRate(TBaudRate rate) { m_baudRate = rate; }
    TParityBits ParityBits() const { return m_parity; }
    void SetParityBits(TParityBits parity) { m_parity = parity; }
    TDataBits DataBits() const { return m_dataBits; }
    void SetDataBits(TDataBits bits) { m_dataBits = bits; }
    TStopBits StopBits() const { return m_stopBits; }
    void SetStopBits(TStopBits bits) { m_stopBits = bits; }

    // Opens the device named by Port with the recorded settings, raises DTR and holds RTS off
    // (lines without modem control refuse both, which is no failure). A pseudo-terminal has no
    // line framing (it carries 8 bits whatever is asked), so its data bits and parity are left
    // as they are. On any other failure the port stays closed, Failure() says what kind, and
    // EComPort is raised.
    void Open();
    // Sends what is still queued, closes the port and stops waiting for its device.
    void Close();
    bool Connected() const;
    // Discards what waits in the receive and/or send queues.
    void ClearBuffer(bool input, bool output);
    // Takes up to count waiting bytes; returns how many it took.
    int Read(char *buffer, int count);
    // Queues one byte for sending and returns 1: the event loop sends it, in order, without the
    // caller waiting. Returns 0 when the port is closed.
    int WriteCh(char c);

    // The device the last Open used, or why it could not: for the user to see.
    QString Status() const { return m_status; }
    TOpenFailure Failure() const { return m_failure; }

    // Tries to open the port once every kWaitIntervalMs, silently, with the settings it has,
    // until the device is there and opens (DeviceBack), Close is called, or an open fails for a
    // reason other than a missing device (WaitEnded). After the device went away, only that
    // same device is waited for (the link it was opened through, or its /dev file), never another
    // one the port's name would reach meanwhile. A try costs a look at the file system only,
    // until the device is there.
    void WaitForDevice();
    bool Waiting() const { return m_waitTimer.isActive(); }

    // Where a port name leads. On Linux "COM<text>" is first a file of that name in the working
    // directory (a link the user made): if it is there, it is the device, and a link whose
    // target is missing is a missing device. Otherwise, when the text is a plain number n >= 1,
    // the first existing of /dev/ttyUSB<n-1>, /dev/ttyACM<n-1>, /dev/ttyS<n-1>. Other names and
    // other systems: the name as it stands.
    static TDeviceLookup LookUpDevice(const QString &port, const TPathQueries &paths);
    // The same against the real file system.
    static TDeviceLookup LookUpDevice(const QString &port);
    static TPathQueries RealPaths();


signals:
    // Bytes are waiting: count of them, more than 0.
    void RxChar(int count);
    // The device went away while open (unplugged, hung up); the port has been closed.
    void DeviceLost();
    // While waiting: the device is there again and the port is open.
    void DeviceBack();
    // While waiting: the device is there but refused; waiting has stopped (Status says why).
    void WaitEnded();

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void tryWhileWaiting();
    void closeDevice();
    TDeviceLookup lookUp() const;
    void applyLineSettings(const QString &device, bool pseudoTerminal);
    [[noreturn]] void fail(TOpenFailure failure, const QString &reason);

    QSerialPort *m_serial;
    int m_lockFd = -1;
    QTimer m_waitTimer;
    QString m_openedDevice;   // the device file of the last successful Open
    QString m_lostDevice;     // the device that went away, the only one to wait for; Close forgets it
    int m_refusals = 0;   // tries while waiting in which the device was there but refused
    TOpenFailure m_failure = TOpenFailure::None;
    QString m_port = QStringLiteral("COM1");
    TBaudRate m_baudRate = br1200;
    TParityBits m_parity = prNone;
    TDataBits m_dataBits = dbSeven;
    TStopBits m_stopBits = sbTwoStopBits;
    QString m_status;
};
