/*
 * Turns address ranges into madvise calls on Linux and does nothing elsewhere. Ranges to be
 * dropped are rounded inwards to whole pages, so that data next to them keeps its contents. Huge
 * page advice loses no contents, so preferAround may cover a whole heap around one address.
 */
#include "platform/hugepages.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace lumarquill::hugepages
{
#ifdef Q_OS_LINUX
namespace
{
constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
constexpr std::uintptr_t allocatorHeap = 64 * 1024 * 1024; // glibc's HEAP_MAX_SIZE on 64-bit systems
}

void preferFor(void *data, qsizetype size)
{
    // The start rounds up and the end down: a buffer from 1 MB to 7 MB gives 2 MB to 6 MB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // advice only: failure is harmless
}

void preferAround(const void *allocated)
{
    // glibc aligns these heaps to their maximum size, so clearing the low bits finds the start.
    const auto heap = reinterpret_cast<std::uintptr_t>(allocated) & ~(allocatorHeap - 1);
    madvise(reinterpret_cast<void *>(heap), allocatorHeap, MADV_HUGEPAGE);
}

void giveBackPages(const char *begin, const char *end)
{
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

const char *giveBack(const char *begin, const char *end)
{
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + hugePage - 1) & ~(hugePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(end) & ~(hugePage - 1);
    // A refused call also returns begin, so the caller still counts the whole range as held.
    if (to <= from || madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) != 0)
        return begin;
    return begin + (to - reinterpret_cast<std::uintptr_t>(begin));
}
#else
void preferFor(void *, qsizetype)
{
}

const char *giveBack(const char *begin, const char *)
{
    return begin;
}

void preferAround(const void *)
{
}

void giveBackPages(const char *, const char *)
{
}
#endif
}
