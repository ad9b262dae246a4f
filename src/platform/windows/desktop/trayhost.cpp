#include "platform/desktop/trayhost.h"

#include <QObject>

#include <qt_windows.h>

namespace lumarquill
{
void askDesktopTrayHost(QObject *context, std::function<void(bool present)> answer)
{
    // The shell's notification area; without Explorer (a kiosk shell, some Wine set-ups) there is none. Looking
    // for its window costs nothing, but the answer still comes from the event loop, as the interface promises.
    const bool present = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
    QMetaObject::invokeMethod(context, [answer = std::move(answer), present] { answer(present); }, Qt::QueuedConnection);
}
}
