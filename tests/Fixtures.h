// What many tests start from: an empty working directory of their own, and the system's records
// as a new run has them.
#pragma once

#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "config/ConfigData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

// A fresh, empty working directory for one test; the previous one comes back afterwards.
class WorkingFolder
{
public:
    WorkingFolder()
        : m_previous(QDir::currentPath())
    {
        m_entered = m_dir.isValid() && QDir::setCurrent(m_dir.path());
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    bool isValid() const { return m_entered; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_entered = false;
};

// The bench device's configuration: 19200 baud 8N1 on port 1 and a meter range per channel.
inline TConfigData BenchConfig()
{
    TConfigData c;
    c.SetPort("1");
    c.SetLine(0, 0, 1, 0);
    c.SetV(0, 20, 0.1, 1);
    c.SetA(0, 30, 0.01, 2);
    c.SetR(0, 3000, 1.0, 0);
    c.SetC(-20, 120, 0.1, 1);
    return c;
}

// No readings, an all-zero configuration and an empty receive line, as at start-up.
inline void ResetRecords()
{
    ClearStats();
    ConfigData = TConfigData();
    RxLine[0] = '\0';
    RxCount = 0;
}

// Writes bytes as the whole of the file name; a failure fails the test.
inline void WriteTestFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The bytes of the file name, or "(no file)" when it cannot be read.
inline QByteArray ReadTestFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// Every write past limit bytes of any file fails while this lives, for root as for anyone;
// SIGXFSZ, which would end the process, is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};
