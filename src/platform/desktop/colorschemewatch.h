#pragma once

#include "platform/desktopcolorscheme.h"

#include <memory>

namespace lumarquill
{
// The desktop's light or dark preference, followed while the object lives: the XDG Settings portal on Linux (None
// without a portal), the registry on Windows. Made at once; the first answer comes later, from the event loop.
[[nodiscard]] std::unique_ptr<DesktopColorScheme> watchDesktopColorScheme();
}
