// The desktop's light or dark preference on Windows: AppsUseLightTheme under the user's Personalize key (0 dark,
// 1 light, absent on systems before the dark mode). Windows tells every top-level window with WM_SETTINGCHANGE
// "ImmersiveColorSet" when it changes; the value is also read again whenever the application becomes active, in
// case the message went to a window we did not have at the time.

#include "platform/desktop/colorschemewatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <windows.h>

namespace lumarquill
{
namespace
{
class RegistryColorScheme : public DesktopColorScheme, public QAbstractNativeEventFilter
{
public:
    RegistryColorScheme()
    {
        QTimer::singleShot(0, this, [this] { reread(); });
        // The event dispatcher hands every message it takes to the filters, the broadcast to our windows too.
        if (QCoreApplication *application = QCoreApplication::instance())
            application->installNativeEventFilter(this);
        if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    reread();
            });
    }
    ~RegistryColorScheme() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_SETTINGCHANGE && msg->lParam && lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") == 0)
            QTimer::singleShot(0, this, [this] { reread(); });
        return false;
    }

private:
    void reread()
    {
        const QSettings personalize(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
            QSettings::NativeFormat);
        const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
        bool number = false;
        const int value = light.toInt(&number);
        if (!light.isValid() || !number)
            setPreference(Preference::None);
        else
            setPreference(value == 0 ? Preference::Dark : Preference::Light);
    }
};
}

std::unique_ptr<DesktopColorScheme> watchDesktopColorScheme()
{
    return std::make_unique<RegistryColorScheme>();
}
}
