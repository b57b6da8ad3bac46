// The serial devices present and the COM numbers that reach them.
#include "serial/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

// Port numbers are suggested and tried only from 1 to 99, so a device that only a higher number
// reaches is listed as unreached.
constexpr int kHighestSuggestedNumber = 99;

// The device a port name reaches, through any links, so that a link and its device compare.
QString reached(const QString &port, const TPathQueries &paths)
{
    // Canonical resolves links on both sides, so COM3 linked to /dev/ttyUSB0, or a plain COM1 that
    // falls back to /dev/ttyUSB0, compares equal to the device; an empty result means the name
    // reaches nothing.
    const TDeviceLookup found = TComPort::LookUpDevice(port, paths);
    return found.Device.isEmpty() ? QString() : paths.Canonical(found.Device);
}

} // namespace

QList<TPortEntry> ListPorts(const QList<TSerialDevice> &devices, const QStringList &comEntries,
                            const TPathQueries &paths)
{
    // the port texts worth trying: the folder's own names first, then the numbers
    QStringList candidates;
    // mid(3) drops "COM", so a folder entry COMlab becomes the text "lab"; folder names are tried
    // before numbers, so a link wins over the /dev fallback.
    for (const QString &entry : comEntries)
        candidates << entry.mid(3);
    for (int n = 1; n <= kHighestSuggestedNumber; ++n) {
        if (!candidates.contains(QString::number(n)))
            candidates << QString::number(n);
    }

    QList<TPortEntry> list;
    for (const TSerialDevice &device : devices) {
        TPortEntry entry{device, QString(), QString(), QString()};
        // The first candidate that reaches the device names it, even when later texts reach it
        // too.
        for (const QString &text : candidates) {
            if (reached(QStringLiteral("COM") + text, paths) == paths.Canonical(device.Location)) {
                entry.Port = text;
                break;
            }
        }
        QStringList about;
        for (const QString &part : {device.Description, device.Manufacturer, device.SerialNumber}) {
            if (!part.isEmpty())
                about << part;
        }
        if (entry.Port.isEmpty()) {
            // the smallest number that reaches nothing and names no entry yet
            QString free;
            // The loop stops at the first name that is neither a folder entry nor reaches a
            // device, so the suggested link cannot clash with an existing one.
            for (int n = 1; n <= kHighestSuggestedNumber && free.isEmpty(); ++n) {
                const QString name = QStringLiteral("COM%1").arg(n);
                if (!comEntries.contains(name) && reached(name, paths).isEmpty())
                    free = name;
            }
            entry.Note = QStringLiteral("no COM number reaches it; link one in the program's folder: ln -s %1 %2")
                             .arg(device.Location, free);
            entry.Text = QStringLiteral("%1  (%2): %3").arg(device.Location, about.join(QStringLiteral(", ")), entry.Note);
        } else {
            entry.Text = QStringLiteral("COM%1: %2  (%3)").arg(entry.Port, device.Location, about.join(QStringLiteral(", ")));
        }
        // With no description parts the text would end in "  ()", e.g. "COM1: /dev/ttyS0  ()",
        // which is trimmed to "COM1: /dev/ttyS0".
        if (about.isEmpty())
            entry.Text.remove(QStringLiteral("  ()"));
        list << entry;
    }
    return list;
}

QList<TSerialDevice> SerialDevicesPresent()
{
    QList<TSerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        devices << TSerialDevice{info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber()};
    return devices;
}

QList<TPortEntry> ListPortsHere(const QList<TSerialDevice> &devices)
{
    // System also takes device files and links whose target is missing, so a dangling COM link
    // still counts as an entry.
    const QStringList entries = QDir::current().entryList({QStringLiteral("COM*")},
                                                         QDir::Files | QDir::System | QDir::Hidden);
    return ListPorts(devices, entries, TComPort::RealPaths());
}
