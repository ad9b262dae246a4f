/*
 * Creates folders with owner-only modes and narrows the modes of existing folders and regular
 * files. makeFolder collects the missing folders from the bottom up and then creates them from the
 * top down.
 */
#include "platform/privatefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lumarquill::privatefiles
{
bool makeFolder(const QString &path, QString *error)
{
    // The missing folders, from the deepest up to the first one that exists.
    QStringList missing;
    // If only /data exists, /data/a/b gives the list /data/a, /data/a/b: prepending puts parents
    // first, as mkdir makes one level at a time.
    for (QFileInfo folder(QDir::cleanPath(QFileInfo(path).absoluteFilePath())); !folder.exists();) {
        missing.prepend(folder.absoluteFilePath());
        const QFileInfo parent(folder.absolutePath());
        // A root is its own parent; without this stop, a root that does not exist would loop
        // forever.
        if (parent.absoluteFilePath() == folder.absoluteFilePath())
            break;
        folder = parent;
    }
    // A failed mkdir is accepted when the folder exists by then, for example because another
    // process made it meanwhile.
    for (const QString &folder : std::as_const(missing)) {
        // Created with its mode rather than narrowed afterwards, so it is never open to others, not even briefly.
        if (!QDir().mkdir(folder, folderPermissions) && !QFileInfo(folder).isDir()) {
            if (error)
                *error = QStringLiteral("could not create the folder ") + folder;
            return false;
        }
    }
    // Catches a path that already exists as something else, such as a file, for which the loop had
    // nothing to create.
    if (!QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("could not create the folder ") + path;
        return false;
    }
    return true;
}

bool restrict(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return true;
    QFileDevice::Permissions wanted;
    if (info.isDir())
        wanted = folderPermissions;
    else if (info.isFile())
        wanted = filePermissions;
    else
        return true;
    // Qt may also report the current user's own access bits, which would spoil a direct
    // comparison; the mask leaves owner, group and other.
    constexpr QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((info.permissions() & modeBits) == wanted)
        return true;
    return QFile::setPermissions(path, wanted);
}
}
