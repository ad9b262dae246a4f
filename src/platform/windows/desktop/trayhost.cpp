#include "platform/desktop/trayhost.h"

#include <qt_windows.h>

namespace lumarquill
{
bool desktopHasTrayHost()
{
    // The shell's notification area; without Explorer (a kiosk shell, some Wine set-ups) there is none.
    return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}
}
