#include "platform/desktop/desktoppaster.h"

#include "sendinputpaster.h"

#include <QGuiApplication>

namespace lumarquill
{
std::unique_ptr<WindowPaster> makeDesktopPaster()
{
    // The offscreen platform (tests) has no foreground window to paste into.
    if (QGuiApplication::platformName() == QStringLiteral("windows"))
        return std::make_unique<SendInputPaster>();
    return std::make_unique<NoWindowPaster>(WindowPaster::Availability::UnsupportedDisplay);
}
}
