#pragma once

class QCoreApplication;

namespace lumarquill
{
// SIGTERM and SIGINT quit the event loop normally, so the window and its root are torn down as on a close.
void quitOnTerminationSignals(QCoreApplication &application);
}
