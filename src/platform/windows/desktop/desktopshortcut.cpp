#include "platform/desktop/desktopshortcut.h"

#include "hotkeyglobalshortcut.h"

#include <QGuiApplication>

namespace lumarquill
{
std::unique_ptr<GlobalShortcut> makeDesktopGlobalShortcut()
{
    // Hot keys belong to the windows platform's message loop; the offscreen platform (tests) has none to offer.
    if (QGuiApplication::platformName() == QStringLiteral("windows"))
        return std::make_unique<HotkeyGlobalShortcut>();
    return std::make_unique<NoGlobalShortcut>(GlobalShortcut::Availability::UnsupportedDisplay);
}
}
