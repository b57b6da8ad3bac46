// Whole small files read with a bound on their size, and replaced through a temporary file: for
// files a user edits by hand and small files written beside larger ones.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The whole file when it can be read and holds at most maxBytes; otherwise nothing, and *why
// says why ("No such file or directory", "larger than 1048576 bytes").
std::optional<QByteArray> ReadSmallFile(const QString &fileName, qint64 maxBytes, QString *why);

// Replaces the file with bytes through a temporary file in its folder, on disk before the
// rename, so that a failed write leaves the old file whole and no temporary file behind.
// False when it failed, and *why says why.
bool ReplaceFile(const QString &fileName, const QByteArray &bytes, QString *why);

enum class TNewFile { Created, Exists, Failed };

// Creates the file with bytes, never over one that exists (Exists then, and nothing written).
// Written whole to a temporary file in its folder and synced first, then linked into place, so
// that the file appears whole or not at all. Failed, with *why, when it could not be written.
TNewFile CreateNewFile(const QString &fileName, const QByteArray &bytes, QString *why);
