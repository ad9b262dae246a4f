#include "platform/console.h"

#include "platform/controlescape.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace lumarquill::console
{
namespace
{
Sink &currentSink()
{
    static Sink sink;
    return sink;
}

#ifdef Q_OS_WIN
// A windowed program starts without standard output. Started from a command prompt, it writes to that prompt's
// console; started with its output sent to a file or a pipe, it has that as its standard output already.
void useParentConsole()
{
    static const bool done = [] {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        if ((output == nullptr || output == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
            std::freopen("CONOUT$", "w", stdout);
        if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR)
            SetConsoleOutputCP(CP_UTF8);
        return true;
    }();
    Q_UNUSED(done)
}
#endif
}

void line(const QString &text)
{
    // File names and failure texts come from outside; on a terminal they must not start sequences or new lines.
    const QString escaped = escapeControls(text);
    if (const Sink &sink = currentSink()) {
        sink(escaped);
        return;
    }
#ifdef Q_OS_WIN
    useParentConsole();
#endif
    const QByteArray bytes = escaped.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setSink(Sink sink)
{
    currentSink() = std::move(sink);
}
}
