// Runs one of the project's programs to its end, as a user's script would: exit status, and what
// it wrote on standard output and error.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The exit status, or -1 when the program did not end within timeoutMs or crashed.
inline int RunTool(const QString &program, const QStringList &args, QByteArray *out = nullptr,
                   QByteArray *err = nullptr, int timeoutMs = 10000)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
