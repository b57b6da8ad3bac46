// A watcher's recording.
#include "windows/WatchRecording.h"

#include "recording/RecordingFile.h"
#include "windows/WatchedClock.h"

#include <QDir>

TWatchRecording::TWatchRecording(TWatchedClock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
}

TWatchRecording::~TWatchRecording()
{
    // Any open file is closed when the watcher goes, with the reason passed as the detail.
    Stop("stopped: the watcher closed");
}

bool TWatchRecording::Start(const QString &folder, const QString &bench, const QByteArray &configText,
                            int32_t setpoint, QString *why)
{
    // A file already open is closed first, so Start can be called again to begin a new file.
    Stop("stopped");
    // The file reads its times through the shared m_clock, which the watcher sets before each line
    // or event; the file is owned and deleted here.
    m_file = new TRecordingFile(std::make_unique<TLentClock>(m_clock), this);
    // A failure of the file itself is passed on as this object's Failed.
    connect(m_file, &TRecordingFile::Failed, this, &TWatchRecording::Failed);
    const QString where = QDir(folder).filePath(QLatin1String(kRecordingsFolder) + QLatin1Char('/') + bench);
    if (m_file->Open(where, configText, setpoint)) {
        // m_path survives Stop, so Path() still names the last file.
        m_path = m_file->Path();
        return true;
    }
    *why = m_file->ErrorText();
    // A file that failed to open is deleted at once, leaving m_file null, so IsRecording is false.
    delete m_file;
    m_file = nullptr;
    return false;
}

void TWatchRecording::Stop(const char *detail)
{
    if (!m_file)
        return;
    m_file->Close(detail);
    delete m_file;
    m_file = nullptr;
}

bool TWatchRecording::IsRecording() const
{
    // False both with no file and with a file that reports it no longer records.
    return m_file && m_file->IsRecording();
}

void TWatchRecording::Line(const TBenchLine &line)
{
    if (IsRecording())
        m_file->AppendLine({}, line.Readings);
}

void TWatchRecording::Event(const TBenchEvent &event)
{
    if (!IsRecording())
        return;
    switch (event.Event) {
    case TRecordEvent::Start:
    case TRecordEvent::Stop:
    // Start and stop rows of the bench are skipped because this file writes its own; None carries
    // nothing.
    case TRecordEvent::None:
        return;
    case TRecordEvent::Setpoint:
        // A set-point change is written as its own set-point row, not as an event row.
        m_file->AppendSetpoint(event.Setpoint);
        return;
    default:
        // The detail is passed with its size, so the view does not rely on a terminator.
        m_file->AppendEvent(event.Event, std::string_view(event.Detail.constData(), size_t(event.Detail.size())));
        return;
    }
}
