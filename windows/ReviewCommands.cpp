// How reviews are reached from the main window.
#include "windows/ReviewCommands.h"

#include "review/ReviewFormat.h"
#include "windows/CurvesWindow.h"
#include "windows/ReviewWindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace {

const QString kRecordingFilter = QStringLiteral("Recordings and saved data (*.csv);;All files (*)");
const QString kStepsFilter = QStringLiteral("Steps files (*-steps*.csv);;CSV (*.csv);;All files (*)");
// Enough of a file's start to tell a steps file.
constexpr qint64 kHeadBytes = 64;

// A file that cannot be opened counts as a recording, so AddRun reports why it fails.
bool isStepsFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && IsStepsFileHead(file.read(kHeadBytes));
}

// Opens the files dropped on the window it watches.
class TDropTarget : public QObject
{
public:
    // The filter is a child of the window and is deleted with it.
    explicit TDropTarget(QWidget *window) : QObject(window), m_window(window)
    {
        window->setAcceptDrops(true);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::DragEnter) {
            auto *enter = static_cast<QDragEnterEvent *>(event);
            // A drag with no local file is left to the window's default handling.
            if (!LocalFiles(enter->mimeData()).isEmpty()) {
                enter->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList files = LocalFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                // Dropped files take the same path as the menu command.
                OpenForReview(m_window, files);
                return true;
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

QStringList LocalFiles(const QMimeData *data)
{
    QStringList files;
    // A null mime data gives an empty list.
    if (!data)
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

void AddReviewCommands(QMainWindow *window, QMenu *menu)
{
    // With an empty menu, value(0) is null, and the inserts below append to the end instead.
    QAction *first = menu->actions().value(0);
    auto *open = new QAction(QObject::tr("&Open recording..."), menu);
    open->setObjectName(QStringLiteral("ActionOpenRecording"));
    open->setShortcut(QKeySequence(QObject::tr("Ctrl+O")));
    auto *curves = new QAction(QObject::tr("Open c&urves..."), menu);
    curves->setObjectName(QStringLiteral("ActionOpenCurves"));
    curves->setShortcut(QKeySequence(QObject::tr("Ctrl+Shift+U")));
    menu->insertActions(first, {open, curves});
    menu->insertSeparator(first);
    // The window is the connection's context, so the lambda is dropped once the window is gone.
    QObject::connect(open, &QAction::triggered, window, [window] { ChooseAndOpenForReview(window); });
    QObject::connect(curves, &QAction::triggered, window, [window] { ChooseAndOpenCurves(window); });
    // No pointer is kept; the window owns the filter.
    new TDropTarget(window);
}

TReviewWindow *OpenForReview(QWidget *parent, const QStringList &files)
{
    QStringList recordings;
    QStringList steps;
    for (const QString &file : files)
        (isStepsFile(file) ? steps : recordings) << file;
    QStringList errors;
    TReviewWindow *review = nullptr;
    for (const QString &file : std::as_const(recordings)) {
        // The review is made at the first recording, so dropping only steps files opens no review
        // window.
        if (!review) {
            review = new TReviewWindow(parent);
            review->setAttribute(Qt::WA_DeleteOnClose);
        }
        QString why;
        if (!review->AddRun(file, &why))
            errors << why;
    }
    // When every recording is refused, the empty review is deleted rather than shown, and nullptr
    // is returned.
    if (review && review->RunCount() == 0) {
        delete review;
        review = nullptr;
    }
    if (review)
        review->show();
    if (!steps.isEmpty()) {
        auto *curves = new TCurvesWindow(parent);
        curves->setAttribute(Qt::WA_DeleteOnClose);
        QString why;
        if (!curves->AddFiles(steps, &why))
            errors << why;
        curves->show();
    }
    // Faults are gathered so one box lists them all, one per line, after the windows are shown.
    if (!errors.isEmpty())
        QMessageBox::warning(parent, QObject::tr("Cannot open"), errors.join(u'\n'));
    return review;
}

void ChooseAndOpenForReview(QWidget *parent)
{
    const QStringList files = QFileDialog::getOpenFileNames(parent, QObject::tr("Open recording"), QString(),
                                                            kRecordingFilter);
    // A cancelled dialog returns an empty list and opens nothing.
    if (!files.isEmpty())
        OpenForReview(parent, files);
}

void ChooseAndOpenCurves(QWidget *parent)
{
    const QStringList files = QFileDialog::getOpenFileNames(parent, QObject::tr("Open curves"), QString(), kStepsFilter);
    // A cancelled dialog returns here without making a window.
    if (files.isEmpty())
        return;
    auto *curves = new TCurvesWindow(parent);
    curves->setAttribute(Qt::WA_DeleteOnClose);
    QString why;
    if (!curves->AddFiles(files, &why))
        QMessageBox::warning(parent, QObject::tr("Cannot open"), why);
    curves->show();
}
