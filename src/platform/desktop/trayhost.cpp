/*
 * Judges the presence of a tray host by whether its well-known bus name has an owner. One
 * NameHasOwner call gives the first answer, and a service watcher gives the later ones; both
 * belong to context and end with it.
 */
#include "trayhost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace lumarquill
{
void askDesktopTrayHost(QObject *context, std::function<void(bool present)> answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(context, [answer = std::move(answer)] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    const QString host = QStringLiteral("org.kde.StatusNotifierWatcher");
    // Watching starts before the question is sent, so a host that appears in between is not
    // missed. The same answer may then come twice.
    auto *watch = new QDBusServiceWatcher(host, bus, QDBusServiceWatcher::WatchForOwnerChange, context);
    QObject::connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, context,
                     [answer](const QString &, const QString &, const QString &newOwner) { answer(!newOwner.isEmpty()); });
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << host;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [answer = std::move(answer)](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<bool> reply = *call;
        // A failed call counts as no host.
        answer(reply.isValid() && reply.value());
    });
}
}
