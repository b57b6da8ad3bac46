// How reviews are reached from the main window: File > Open recording (Ctrl+O) and Open curves,
// files dropped on the window, and the files the command line names. Each review is a window of
// its own beside the main window, which goes on acquiring and recording untouched.
#pragma once

#include <QStringList>

class QMainWindow;
class QMenu;
class QMimeData;
class QWidget;
class TReviewWindow;

// Puts the commands at the top of menu and takes files dropped on window.
void AddReviewCommands(QMainWindow *window, QMenu *menu);

// Opens files: the recordings and saved data together in one review, compared; steps files
// together as curves. A box says why a file is refused; the others open all the same. The
// windows are the parent's and go when they are closed. The review made, or nullptr.
TReviewWindow *OpenForReview(QWidget *parent, const QStringList &files);
// Asks for files and opens them.
void ChooseAndOpenForReview(QWidget *parent);
void ChooseAndOpenCurves(QWidget *parent);

// The local files a drop carries, in order.
QStringList LocalFiles(const QMimeData *data);
