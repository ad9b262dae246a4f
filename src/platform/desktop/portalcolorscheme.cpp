#include "platform/desktop/portalcolorscheme.h"
#include "platform/desktop/colorschemewatch.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace lumarquill
{
namespace
{
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// A variant as it comes off the bus, with every wrapping variant taken off.
QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 4; ++depth) {
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType)
                break;
            value = qdbus_cast<QDBusVariant>(argument).variant();
        } else
            break;
    }
    return value;
}
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject *parent) : DesktopColorScheme(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

DesktopColorScheme::Preference PortalColorScheme::fromPortalValue(const QVariant &value)
{
    bool number = false;
    const uint scheme = unwrapped(value).toUInt(&number);
    if (!number)
        return Preference::None;
    switch (scheme) {
    case 1:
        return Preference::Dark;
    case 2:
        return Preference::Light;
    default:
        return Preference::None;
    }
}

void PortalColorScheme::read(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearance << colorScheme;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        answered(watcher->reply(), method);
    });
}

void PortalColorScheme::answered(const QDBusMessage &reply, const QString &method)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // A portal from before ReadOne knows only Read.
        if (method == QStringLiteral("ReadOne") && reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod))
            read(QStringLiteral("Read"));
        return;
    }
    if (!reply.arguments().isEmpty())
        setPreference(fromPortalValue(reply.arguments().constFirst()));
}

void PortalColorScheme::settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace == appearance && key == colorScheme)
        setPreference(fromPortalValue(value.variant()));
}

std::unique_ptr<DesktopColorScheme> watchDesktopColorScheme()
{
    return std::make_unique<PortalColorScheme>();
}
}
