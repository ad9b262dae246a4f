#include "platform/restingmemory.h"

#include <QtGlobal>

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#endif

namespace lumarquill::restingmemory
{
namespace
{
#ifdef Q_OS_LINUX
bool isFontFile(std::string_view path)
{
    for (const std::string_view ending : { ".ttf", ".ttc", ".otf", ".otc", ".pfb" }) {
        if (path.size() > ending.size()) {
            const std::string_view tail = path.substr(path.size() - ending.size());
            bool same = true;
            for (size_t i = 0; i < tail.size() && same; ++i)
                same = (tail[i] | 0x20) == ending[i];
            if (same)
                return true;
        }
    }
    return false;
}

// Only mappings that can hold nothing but the file's own bytes: readable, never writable.
void dropFontPages()
{
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return;
    // Read a whole line at a time, however long its path: the rest of a path cut off by a fixed buffer would be
    // taken for a line of its own, and a file's name can read like one naming any memory.
    char *line = nullptr;
    size_t room = 0;
    ssize_t length = 0;
    while ((length = getline(&line, &room, maps)) > 0) {
        unsigned long long begin = 0, end = 0;
        char permissions[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %7s %*s %*s %*s %n", &begin, &end, permissions, &pathAt) < 3 || pathAt == 0)
            continue;
        std::string_view path(line + pathAt, size_t(length - pathAt));
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.remove_suffix(1);
        if (permissions[0] != 'r' || permissions[1] != '-' || !isFontFile(path))
            continue;
        madvise(reinterpret_cast<void *>(std::uintptr_t(begin)), size_t(end - begin), MADV_DONTNEED);
    }
    std::free(line);
    std::fclose(maps);
}
#endif
}

void release()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#ifdef Q_OS_LINUX
    dropFontPages();
#endif
}
}
