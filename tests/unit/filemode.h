#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of path itself (a link is not followed), as in "ls -l": 0600, 0700...; -1 when it is missing.
inline int fileMode(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Sets the permission bits of path itself; false when that failed.
inline bool setFileMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}
