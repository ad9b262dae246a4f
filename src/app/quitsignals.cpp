#include "quitsignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace lumarquill
{
namespace
{
bool requested = false;
}

bool terminationRequested()
{
    return requested;
}

#ifdef Q_OS_UNIX
namespace
{
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe work here: wake the event loop through the socket.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
}

void installTerminationHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void quitOnTerminationSignals(QCoreApplication &application)
{
    if (signalPipe[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        // quit() only ends a running loop; the flag covers a signal handled in a start-up wait.
        requested = true;
        // exit, not quit: quit first asks every window to close, and a window kept in the tray (or the quick
        // picker, which only hides) would refuse and keep the application running.
        QCoreApplication::exit(0);
    });
}
#else
void installTerminationHandlers()
{
}

void quitOnTerminationSignals(QCoreApplication &)
{
}
#endif
}
