#include "platform/desktop/desktopshortcut.h"

#include "hotkeyglobalshortcut.h"

#include <QCoreApplication>
#include <QDir>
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

std::unique_ptr<DesktopKeybinding> makeDesktopKeybinding()
{
    // Windows keeps no shortcuts that run commands of other programs; the hot key serves there.
    return nullptr;
}

QString pickerCommand()
{
    return u'"' + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + QStringLiteral("\" --picker");
}
}
