#include "platform/console.h"

#include "platform/controlescape.h"

#include <cstdio>

namespace lumarquill::console
{
namespace
{
Sink &currentSink()
{
    static Sink sink;
    return sink;
}
}

void line(const QString &text)
{
    // File names and failure texts come from outside; on a terminal they must not start sequences or new lines.
    const QString escaped = escapeControls(text);
    if (const Sink &sink = currentSink()) {
        sink(escaped);
        return;
    }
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
