/*
 * Flushes the C output streams first, because TerminateProcess on Windows would drop their
 * unwritten buffers; elsewhere std::exit follows.
 */
#include "platform/processend.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace lumarquill
{
void endProcess(int exitCode)
{
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
#endif
    std::exit(exitCode);
}
}
