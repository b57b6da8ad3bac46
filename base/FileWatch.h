// Tells when a file a user edits by hand changes on disk: written in place, replaced through a
// rename (as editors and our own saves do), made or removed. Watches the file and its folder,
// since a watch on a file is lost when the file is replaced, and passes over the folder's other
// changes.
#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class TFileWatch : public QObject
{
    Q_OBJECT

public:
    // Changes that come together (an editor's write, then its rename) are told once, this long
    // after the last.
    static constexpr int kSettleMs = 100;

    explicit TFileWatch(const QString &fileName, QObject *parent = nullptr);

    QString FileName() const { return m_fileName; }

signals:
    void Changed();

private:
    struct TStamp
    {
        bool Exists = false;
        qint64 Size = 0;
        QDateTime Modified;
        quint64 Inode = 0;
        bool operator==(const TStamp &o) const
        {
            return Exists == o.Exists && Size == o.Size && Modified == o.Modified && Inode == o.Inode;
        }
    };

    TStamp stamp() const;
    void fileTouched();
    void folderTouched();
    void watchFile();
    void settled();

    QString m_fileName;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    TStamp m_last;
    bool m_fileEvent = false;   // the file itself was reported since the last Changed
};
