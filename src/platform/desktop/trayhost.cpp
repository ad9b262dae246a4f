/*
 * Looks for the StatusNotifierWatcher name on the session bus; without a bus the answer is no.
 */
#include "trayhost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace lumarquill
{
bool desktopHasTrayHost()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}
}
