#pragma once

#include "platform/desktopcolorscheme.h"

#include <QDBusConnection>

class QDBusMessage;

namespace lumarquill
{
// The Settings portal's org.freedesktop.appearance color-scheme (0 no preference, 1 dark, 2 light), read once
// and then followed through SettingChanged. Portals older than ReadOne are asked with Read, whose answer comes
// wrapped in one more variant. No portal on the bus leaves the preference at None.
class PortalColorScheme : public DesktopColorScheme
{
    Q_OBJECT

public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // The preference a color-scheme value stands for; None for anything else.
    [[nodiscard]] static Preference fromPortalValue(const QVariant &value);

private Q_SLOTS:
    void settingChanged(const QDBusMessage &message);

private:
    void read(const QString &method);
    void answered(const QDBusMessage &reply, const QString &method);

    QDBusConnection m_bus;
};
}
