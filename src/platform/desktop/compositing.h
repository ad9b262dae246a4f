#pragma once

namespace lumarquill
{
// Whether a compositing manager draws the desktop's windows, so that a window's transparent parts show what lies
// behind it. Without one (a plain X server, a window manager that does not composite) they come out black.
// Asked each time it matters: a compositor can be started or stopped at any moment.
[[nodiscard]] bool desktopComposites();
}
