#include "platform/desktop/compositing.h"

namespace lumarquill
{
bool desktopComposites()
{
    // The desktop window manager composes every window since Windows 8 and cannot be turned off.
    return true;
}
}
