#pragma once

#include "platform/globalshortcut.h"

#include <memory>

namespace lumarquill
{
// The global shortcut of the desktop the application runs on: an X11 key grab on the xcb platform, the desktop
// portal on Wayland (Checking until the portal says whether it offers GlobalShortcuts), otherwise none (with the
// reason). Made at once: nothing here waits for the desktop.
[[nodiscard]] std::unique_ptr<GlobalShortcut> makeDesktopGlobalShortcut();
}
