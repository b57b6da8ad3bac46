// What the user is told when a recording cannot be created or written.
#include "recording/WriteFault.h"

#include <QDir>

#include <cerrno>
#include <cstring>

const char *const kReasonRemoved = "the file was removed";
const char *const kReasonBacklog = "the disk does not keep up";
const char *const kReasonNoFreeName = "no free file name";
const char *const kReasonExists = "already exists: a recording never replaces a file";

QString FaultReason(int error)
{
    // Common errors get a short reason of the program's own; EACCES and EPERM share one, as do
    // EMFILE and ENFILE.
    switch (error) {
    case ENOSPC: return QStringLiteral("disk full");
    case EDQUOT: return QStringLiteral("disk quota exceeded");
    case EFBIG: return QStringLiteral("file too large for the file system or the limit");
    case EROFS: return QStringLiteral("read-only");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case EIO: return QStringLiteral("I/O error");
    case ENOENT: return QStringLiteral("no such folder");
    case ENOTDIR: return QStringLiteral("not a folder");
    case ENAMETOOLONG: return QStringLiteral("name too long");
    case EMFILE:
    case ENFILE: return QStringLiteral("too many open files");
    // Any other number falls back to strerror's text, read in the local 8-bit encoding.
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString FaultMessage(const QString &path, const QString &reason)
{
    // The path is shown with the system's own separators, as the user sees it elsewhere.
    return QDir::toNativeSeparators(path) + QLatin1String(": ") + reason;
}
