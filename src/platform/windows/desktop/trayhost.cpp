#include "platform/desktop/trayhost.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>

#include <qt_windows.h>

namespace lumarquill
{
namespace
{
// Explorer tells every top-level window each time it makes its taskbar, the notification area with it: when
// it starts after this program, and again after a restart.
class TaskbarCreatedFilter : public QAbstractNativeEventFilter
{
public:
    explicit TaskbarCreatedFilter(std::function<void(bool present)> answer)
        : m_message(RegisterWindowMessageW(L"TaskbarCreated")), m_answer(std::move(answer))
    { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (m_message != 0 && eventType == "windows_generic_MSG" && static_cast<const MSG *>(message)->message == m_message)
            m_answer(true);
        return false;
    }

private:
    UINT m_message;
    std::function<void(bool present)> m_answer;
};
}

void askDesktopTrayHost(QObject *context, std::function<void(bool present)> answer)
{
    // The shell's notification area; without Explorer (a kiosk shell, some Wine set-ups) there is none. Looking
    // for its window costs nothing, but the answer still comes from the event loop, as the interface promises.
    const bool present = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
    auto *filter = new TaskbarCreatedFilter(answer);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    QObject::connect(context, &QObject::destroyed, [filter] {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
    QMetaObject::invokeMethod(
        context, [answer = std::move(answer), present] { answer(present); }, Qt::QueuedConnection);
}
}
