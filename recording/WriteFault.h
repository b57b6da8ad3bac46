// What the user is told when a recording cannot be created or written: a short reason for a
// system error number, and the message naming the file.
#pragma once

#include <QString>

// Reasons that have no error number.
extern const char *const kReasonRemoved;       // the file vanished from its folder
extern const char *const kReasonBacklog;       // rows came faster than the disk took them
extern const char *const kReasonNoFreeName;    // every numbered name was taken
extern const char *const kReasonExists;        // the file named for a recording is there already

// "disk full", "file too large for the file system or the limit", "read-only",
// "permission denied", "I/O error", ...; the system's own text for numbers without a reason
// of ours.
QString FaultReason(int error);

// "<path>: <reason>", the path in the system's own notation.
QString FaultMessage(const QString &path, const QString &reason);
