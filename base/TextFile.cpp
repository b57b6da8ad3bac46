// Whole small files read and replaced.
#include "base/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

std::optional<QByteArray> ReadSmallFile(const QString &fileName, qint64 maxBytes, QString *why)
{
    if (QFileInfo(fileName).isDir()) {
        *why = QStringLiteral("is a folder");
        return std::nullopt;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // one byte more than allowed tells a file that is too large, whatever size it claims
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        *why = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

bool ReplaceFile(const QString &fileName, const QByteArray &bytes, QString *why)
{
    // Unbuffered, so that a short write shows here: a buffered QSaveFile flushes at commit and
    // renames the temporary file over the old one even when that flush fell short.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *why = file.errorString();
        return false;
    }
    // a short write carries no error; writing the rest again makes the file system say why
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *why = file.errorString();
            file.cancelWriting();
            return false;
        }
        done += n;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
#endif
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

namespace {

// Writes all of bytes to an open file and syncs it; false and *why when it fell short.
bool writeAllSynced(QFileDevice &file, const QByteArray &bytes, QString *why)
{
#ifdef Q_OS_UNIX
    // straight to the descriptor: a short write's reason is in errno, not lost in a buffer
    const int fd = file.handle();
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *why = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *why = file.errorString();
        return false;
    }
    return true;
#endif
}

// Where hard links are not to be had (some removable media), the file is created exclusively
// and written in place; one that fails half way is removed.
TNewFile createInPlace(const QString &fileName, const QByteArray &bytes, QString *why)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(fileName))
            return TNewFile::Exists;
        *why = file.errorString();
        return TNewFile::Failed;
    }
    if (!writeAllSynced(file, bytes, why)) {
        file.remove();
        return TNewFile::Failed;
    }
    return TNewFile::Created;
}

} // namespace

TNewFile CreateNewFile(const QString &fileName, const QByteArray &bytes, QString *why)
{
    if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink())
        return TNewFile::Exists;
#ifdef Q_OS_UNIX
    const QFileInfo info(fileName);
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        *why = temporary.errorString();
        return TNewFile::Failed;
    }
    if (!writeAllSynced(temporary, bytes, why))
        return TNewFile::Failed;
    // link() never replaces: it fails when the name is taken, even by a file made meanwhile
    if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(fileName).constData()) == 0)
        return TNewFile::Created;
    const int error = errno;
    if (error == EEXIST)
        return TNewFile::Exists;
    if (error != EPERM && error != EOPNOTSUPP && error != EXDEV) {
        *why = QString::fromLocal8Bit(std::strerror(error));
        return TNewFile::Failed;
    }
#endif
    return createInPlace(fileName, bytes, why);
}
