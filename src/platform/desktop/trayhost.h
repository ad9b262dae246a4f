#pragma once

#include <functional>

class QObject;

namespace lumarquill
{
// Asks whether the desktop shows tray icons of applications that do not use Qt Widgets: a StatusNotifierItem host
// (KDE, and GNOME with its AppIndicator extension) on the session bus. Without one a tray icon would only print
// warnings. The answer comes later, from the event loop (never before this returns), and not at all once
// context is gone; nothing waits for it. Where the desktop can say so, it comes again each time a tray host
// appears or goes (a tray extension switched on, a panel restarted).
void askDesktopTrayHost(QObject *context, std::function<void(bool present)> answer);
}
