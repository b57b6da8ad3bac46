// The serial devices present, each with the COM number that reaches it under the program's naming
// (a COM<n> link in the program's folder, else /dev/ttyUSB, ttyACM or ttyS number n-1), or how to
// link one. Pure: the devices and the file system come in, the list the dialog shows goes out.
#pragma once

#include "serial/ComPort.h"

#include <QList>
#include <QString>

struct TSerialDevice
{
    QString Location;       // the device file, e.g. /dev/ttyUSB0
    QString Description;
    QString Manufacturer;
    QString SerialNumber;
};

struct TPortEntry
{
    TSerialDevice Device;
    QString Port;    // the text after "COM" that opens it; empty when no number reaches it
    QString Note;    // when Port is empty: how to link one
    QString Text;    // one line for the user
};

// comEntries: the names of the COM<text> entries (links or files) in the program's folder.
QList<TPortEntry> ListPorts(const QList<TSerialDevice> &devices, const QStringList &comEntries,
                            const TPathQueries &paths);

// The serial devices Qt finds on this machine.
QList<TSerialDevice> SerialDevicesPresent();
// The names of the COM<text> entries of the working folder, and the real file system.
QList<TPortEntry> ListPortsHere(const QList<TSerialDevice> &devices);
