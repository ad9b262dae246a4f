#pragma once

namespace lumarquill
{
// Whether the desktop shows tray icons of applications that do not use Qt Widgets: a StatusNotifierItem host
// (KDE, and GNOME with its AppIndicator extension) on the session bus. Without one a tray icon would only
// print warnings.
[[nodiscard]] bool desktopHasTrayHost();
}
