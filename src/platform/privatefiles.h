#pragma once

#include <QFileDevice>
#include <QString>

namespace lumarquill::privatefiles
{
// What the application keeps for its user (logs, settings, downloads, the library) is theirs alone: folders it
// creates are 0700 and files 0600. On Windows the user's own folders already carry that protection, and Qt's
// permission calls change little there; these helpers are for the other systems.
inline constexpr QFileDevice::Permissions folderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions filePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder and any missing parents, each new one 0700; folders that exist are left as they are.
// Gives false, with the reason in *error, when a folder could not be created.
bool makeFolder(const QString &path, QString *error = nullptr);

// Narrows an existing folder or regular file of the application's own to 0700 or 0600, so that one made by an
// earlier version, or with a looser umask, becomes private too. A link is never followed (whatever it points
// to is not ours to change), nor is a device. Gives false when the change was needed and failed.
bool restrict(const QString &path);
}
