#pragma once

#include "platform/windowpaster.h"

#include <memory>

namespace lumarquill
{
// How the application pastes into other windows on the desktop it runs on: XTest on X11, SendInput on Windows,
// nothing on Wayland (the reason said) or elsewhere.
[[nodiscard]] std::unique_ptr<WindowPaster> makeDesktopPaster();
}
