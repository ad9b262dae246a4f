#pragma once

#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
// Windows has no Unix permission bits. The tests about them are left out there (each says so when skipped, and
// tests/windows/leftout.cmake lists them); checks of a mode inside a test about something else are passed over.
inline constexpr bool filesHaveUnixModes = false;
inline int fileMode(const QString &) { return -1; }
inline bool setFileMode(const QString &, int) { return false; }
#else
#include <sys/stat.h>

inline constexpr bool filesHaveUnixModes = true;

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
#endif

#define SKIP_WITHOUT_UNIX_MODES()                                                                                      \
    do {                                                                                                               \
        if (!filesHaveUnixModes)                                                                                       \
            QSKIP("Windows has no Unix file modes");                                                                   \
    } while (false)
