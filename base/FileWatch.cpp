// A file watched for changes on disk.
#include "base/FileWatch.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

TFileWatch::TFileWatch(const QString &fileName, QObject *parent)
    : QObject(parent), m_fileName(QFileInfo(fileName).absoluteFilePath())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &TFileWatch::settled);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TFileWatch::fileTouched);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TFileWatch::folderTouched);
    // The folder is watched because a file replaced through a rename loses its own watch, while
    // the folder still reports the change.
    m_watcher.addPath(QFileInfo(m_fileName).absolutePath());
    watchFile();
    // The starting stamp; without it, the first settle would report any existing file as changed.
    m_last = stamp();
}

TFileWatch::TStamp TFileWatch::stamp() const
{
    TStamp s;
    const QFileInfo info(m_fileName);
    s.Exists = info.exists();
    if (!s.Exists)
        return s;
    s.Size = info.size();
    s.Modified = info.lastModified();
#ifdef Q_OS_UNIX
    struct stat st {};
    // The inode tells a file replaced through a rename apart from the old one, even when its size
    // and time are unchanged.
    if (::stat(QFile::encodeName(m_fileName).constData(), &st) == 0)
        s.Inode = quint64(st.st_ino);
#endif
    return s;
}

void TFileWatch::watchFile()
{
    // After a replacement, the watch on the file is added again, but only once a file exists under
    // the name.
    if (!m_watcher.files().contains(m_fileName) && QFileInfo::exists(m_fileName))
        m_watcher.addPath(m_fileName);
}

// A write to the file counts even when its size and time stay the same.
void TFileWatch::fileTouched()
{
    m_fileEvent = true;
    m_settle.start();
}

void TFileWatch::folderTouched()
{
    m_settle.start();
}

void TFileWatch::settled()
{
    watchFile();
    const TStamp now = stamp();
    // A folder event for some other file leaves the stamp equal and sets no file event, so Changed
    // is not emitted.
    const bool changed = m_fileEvent || !(now == m_last);
    m_fileEvent = false;
    m_last = now;
    if (changed)
        emit Changed();
}
