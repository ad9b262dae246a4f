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
    // Taken as a whole message: a slot with a QDBusVariant parameter is refused until something in the program has
    // registered that type by name, and then every change of the desktop would go unseen.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage)));
    read(QStringLiteral("ReadOne"));
}

DesktopColorScheme::Preference PortalColorScheme::fromPortalValue(const QVariant &value)
{
    // The portal sends a uint32; a string or a boolean in its place (which QVariant would read as a number) is no
    // preference.
    const QVariant scheme = unwrapped(value);
    const QMetaType type = scheme.metaType();
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>())
        return Preference::None;
    switch (scheme.toLongLong()) {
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

void PortalColorScheme::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.signature() == QStringLiteral("ssv") && arguments.at(0).toString() == appearance
        && arguments.at(1).toString() == colorScheme)
        setPreference(fromPortalValue(arguments.at(2)));
}

std::unique_ptr<DesktopColorScheme> watchDesktopColorScheme()
{
    return std::make_unique<PortalColorScheme>();
}
}
