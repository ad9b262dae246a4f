#include "desktopshortcut.h"

#include "gnomekeybinding.h"
#include "portalglobalshortcut.h"
#include "x11globalshortcut.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <xcb/xcb.h>

namespace lumarquill
{
std::unique_ptr<GlobalShortcut> makeDesktopGlobalShortcut()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *connection = x11->connection();
            const xcb_setup_t *setup = xcb_get_setup(connection);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
            if (screen)
                return std::make_unique<X11GlobalShortcut>(connection, screen->root);
        }
    }
    // Whether the portal offers global shortcuts is answered later; the shortcut says so when it knows.
    if (platform.startsWith(QStringLiteral("wayland")))
        return std::make_unique<PortalGlobalShortcut>();
    return std::make_unique<NoGlobalShortcut>(GlobalShortcut::Availability::UnsupportedDisplay);
}

std::unique_ptr<DesktopKeybinding> makeDesktopKeybinding()
{
    if (!GnomeKeybinding::sessionIsGnome())
        return nullptr;
    return std::make_unique<GnomeKeybinding>(Platform::instance().processLauncher());
}

QString pickerCommand()
{
    // GNOME splits the command as a shell would: a path with spaces or quotes is quoted.
    QString program = QCoreApplication::applicationFilePath();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.+:=@%-]+$"));
    if (!plain.match(program).hasMatch())
        program = u'\'' + program.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return program + QStringLiteral(" --picker");
}
}
