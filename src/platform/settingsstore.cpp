#include "platform/settingsstore.h"

#include "platform/privatefiles.h"

#include <QFileInfo>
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

// Writes the settings, the file private to its owner. The folder is made (0700) before QSettings would make
// it, so the file is never within others' reach, and both are narrowed after the write because QSettings replaces
// the file with a new one at every write, made with the default mode.
bool writePrivately(QSettings &settings)
{
#ifndef Q_OS_WIN // the registry there
    const QString folder = QFileInfo(settings.fileName()).absolutePath();
    if (!privatefiles::makeFolder(folder))
        return false;
    privatefiles::restrict(folder);
#endif
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
#ifndef Q_OS_WIN
    // The value is stored either way; a mode that cannot be narrowed (a file someone else owns) does not undo that.
    privatefiles::restrict(settings.fileName());
#endif
    return true;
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
    return writePrivately(settings);
}

bool QSettingsStore::remove(const QString &key)
{
    QSettings settings = openSettings();
    settings.remove(key);
    return writePrivately(settings);
}
}
