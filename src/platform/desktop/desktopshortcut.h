#pragma once

#include "platform/desktopkeybinding.h"
#include "platform/globalshortcut.h"

#include <memory>

namespace lumarquill
{
// The global shortcut of the desktop the application runs on: an X11 key grab on the xcb platform, the desktop
// portal on Wayland (Checking until the portal says whether it offers GlobalShortcuts), otherwise none (with the
// reason). Made at once: nothing here waits for the desktop.
[[nodiscard]] std::unique_ptr<GlobalShortcut> makeDesktopGlobalShortcut();

// The desktop's own keyboard shortcuts, which run a command of ours: GNOME's custom shortcuts in a GNOME session;
// null elsewhere.
[[nodiscard]] std::unique_ptr<DesktopKeybinding> makeDesktopKeybinding();

// The command that opens the quick picker from outside: this program, as installed, with --picker.
[[nodiscard]] QString pickerCommand();
}
