#include "desktopshortcut.h"

#include "portalglobalshortcut.h"
#include "x11globalshortcut.h"

#include <QGuiApplication>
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
}
