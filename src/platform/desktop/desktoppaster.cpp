#include "desktoppaster.h"

#include "xtestpaster.h"

#include <QGuiApplication>

namespace lumarquill
{
std::unique_ptr<WindowPaster> makeDesktopPaster()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->display())
            return std::make_unique<XTestPaster>(x11->display(), x11->connection());
    }
    // Pressing keys in another program's window needs the remote-desktop portal's consent dialog at every start;
    // the picker copies there, and the person pastes.
    if (platform.startsWith(QStringLiteral("wayland")))
        return std::make_unique<NoWindowPaster>(WindowPaster::Availability::Wayland);
    return std::make_unique<NoWindowPaster>(WindowPaster::Availability::UnsupportedDisplay);
}
}
