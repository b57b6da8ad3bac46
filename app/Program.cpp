// Program entry: the three windows, the message loop, and the guard around them.
#include "app/Program.h"

#include "app/CommandLine.h"
#include "windows/FormSplash.h"
#include "app/QuitSignals.h"
#include "windows/FormConfig.h"
#include "windows/Accessibility.h"
#include "base/ApplicationTitle.h"
#include "widgets/Guard.h"
#include "windows/FormMain.h"
#include "windows/ReviewCommands.h"
#include "windows/WatchCommands.h"
#include "windows/WatchWindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <memory>

int RunGuarded(const std::function<void()> &steps)
{
    Guarded(QLatin1String(kApplicationTitle), steps);
    return 0;
}

void RunProgram(const TLaunch &launch)
{
    // the main window is the first created; closing it ends the loop (TFormMain quits)
    QApplication::setQuitOnLastWindowClosed(false);
    // before the first widget: Qt keeps the interface it first made for each one
    InstallAccessibility();
    auto formMain = std::make_unique<TFormMain>();
    FormMain = formMain.get();
    auto formConfig = std::make_unique<TFormConfig>();
    FormConfig = formConfig.get();
    auto formSplash = std::make_unique<TFormSplash>();
    FormSplash = formSplash.get();
    formMain->SetSplash(formSplash.get());
    if (launch.Record)
        formMain->SetRecordAtStart(launch.RecordTo);
    if (!launch.Program.isEmpty())
        formMain->SetProgramAtStart(launch.Program);
    formMain->SetPublishAtStart(launch.Publish);

    // the loop's first act: the start-up, then the main window appears
    TFormMain *window = formMain.get();
    // a signal closes the window as the user would: the recording ends cleanly
    QuitOnSignals([window] { window->close(); });
    QTimer::singleShot(0, window, [window, files = launch.Open] {
        window->ShowFirst();
        if (!files.isEmpty())
            OpenForReview(window, files);
    });
    QApplication::exec();

    FormSplash = nullptr;
    FormConfig = nullptr;
    FormMain = nullptr;
}

int RunWatcher(const TLaunch &launch, QString *why)
{
    InstallAccessibility();
    QApplication::setQuitOnLastWindowClosed(true);
    TWatchWindow *window = OpenWatcher(nullptr, QDir::currentPath(), launch.Watch, why);
    if (!window)
        return kExitFailure;
    QuitOnSignals([window] { window->close(); });
    return QApplication::exec();
}
