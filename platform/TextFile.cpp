// Whole small files read and replaced.
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
