#pragma once

class QQuickWindow;

namespace lumarquill
{
class PromptStore;

// For measuring start-up from outside (bench/bench_startup): when LUMARQUILL_STARTUP_TRACE is set, prints one
// console line when the window's first frame is on screen ("startup: first frame") and one when the library has
// been read and applied ("startup: loaded <count> prompts"), and one second later the longest time the UI thread
// was kept from its events since the first frame ("startup: longest UI stall <ms> ms"). Otherwise does nothing.
void traceStartup(QQuickWindow *window, PromptStore *store);
}
