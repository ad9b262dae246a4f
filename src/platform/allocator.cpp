/*
 * Sets one process-wide glibc malloc parameter, and does nothing with other C libraries.
 */
#include "platform/allocator.h"

#include <QtGlobal>

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumarquill::allocator
{
void tuneForLargeLibraries()
{
#if defined(__GLIBC__)
    if (qEnvironmentVariableIsSet("MALLOC_TOP_PAD_"))
        return;
    constexpr int topPad = 64 * 1024 * 1024;
    // Setting this also turns off glibc's dynamic adjustment of the mmap threshold.
    mallopt(M_TOP_PAD, topPad);
#endif
}
}
