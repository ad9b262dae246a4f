#include "platform/desktop/graphicshardware.h"

namespace lumarquill
{
std::optional<bool> displayDrawsOpenGlInHardware()
{
    // Qt Quick draws with Direct3D 11 on Windows, which falls back to WARP by itself.
    return std::nullopt;
}
}
