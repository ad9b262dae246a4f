#pragma once

class QQuickWindow;

namespace lumarquill
{
class GlobalShortcut;
class PickerController;
class PromptStore;

// For measuring start-up from outside (bench/bench_startup): when LUMARQUILL_STARTUP_TRACE is set, prints one
// console line when the window's first frame is on screen ("startup: first frame") and one when the library has
// been read and applied ("startup: loaded <count> prompts"), and one second later the longest time the UI thread
// was kept from its events since the first frame ("startup: longest UI stall <ms> ms"). Otherwise does nothing.
void traceStartup(QQuickWindow *window, PromptStore *store);

// For measuring how fast the quick picker opens (bench/bench_pickeropen): when LUMARQUILL_STARTUP_TRACE is set,
// prints one console line for each opening of the picker, "picker: opened in <ms> ms (<source>)", the source
// being the one the picker reports its opening with. The time runs from the request coming in (the global
// shortcut's key press as the desktop delivered it; the call to open for Ctrl+K and the tray) to the first frame
// of the picker's window presented after it; the window focuses its search field in the same call that shows
// it. Otherwise does nothing. shortcut may be null.
void tracePickerOpenings(QQuickWindow *pickerWindow, PickerController *picker, GlobalShortcut *shortcut);
}
