#include "platform/settingsstore.h"

#include <QSettings>

namespace lumarquill
{
namespace
{
// Keys such as "i18n.locale" contain no "/" so QSettings keeps them flat in the [General] group.
QSettings openSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Lumarquill"), QStringLiteral("Lumarquill"));
}
}

std::optional<QString> QSettingsStore::value(const QString &key) const
{
    const QSettings settings = openSettings();
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

bool QSettingsStore::setValue(const QString &key, const QString &value)
{
    QSettings settings = openSettings();
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool QSettingsStore::remove(const QString &key)
{
    QSettings settings = openSettings();
    settings.remove(key);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
}
