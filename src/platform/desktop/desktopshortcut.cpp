#include "desktopshortcut.h"

#include "gnomekeybinding.h"
#include "portalglobalshortcut.h"
#include "x11globalshortcut.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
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
    // The program as the command line finds it (~/.local/bin/lumarquill, /usr/bin/lumarquill), when that is this
    // program: a link there follows updates, where this program's own path names one version's folder, which
    // the next update may remove.
    QString program = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("lumarquill"));
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        program = onPath;
    // GNOME splits the command as a shell would: a path with spaces or quotes is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.+:=@%-]+$"));
    if (!plain.match(program).hasMatch())
        program = u'\'' + program.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return program + QStringLiteral(" --picker");
}
}
