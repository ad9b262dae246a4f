#pragma once

class QCoreApplication;

namespace lumarquill
{
// SIGTERM and SIGINT quit the event loop normally, so the window and its root are torn down as on a close.
// The handlers go in first thing in main, so a signal that comes during start-up is not lost either.
void installTerminationHandlers();
// Connects the handlers to the application's event loop; call once the application object exists.
void quitOnTerminationSignals(QCoreApplication &application);
// True when a termination signal arrived before the main event loop ran.
[[nodiscard]] bool terminationRequested();
}
