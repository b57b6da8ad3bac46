// SIGINT and SIGTERM as ordinary events.
#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler writes to the write end [1], and the event loop watches the read end [0]. Both stay
// -1 until pipe2 succeeds.
int g_pipe[2] = {-1, -1};

// Only async-signal-safe calls here.
void onSignal(int)
{
    const char byte = 1;
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
}

} // namespace

void QuitOnSignals(std::function<void()> callback)
{
    // If the pipe cannot be made, no handler is installed and SIGINT and SIGTERM keep their
    // default action.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [callback] {
        char bytes[16];
        // The read end is non-blocking, so this drains every waiting byte and then stops. Several
        // signals sent together may therefore produce one callback.
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        callback();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
