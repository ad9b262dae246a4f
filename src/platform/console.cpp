#include "platform/console.h"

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
    if (const Sink &sink = currentSink()) {
        sink(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setSink(Sink sink)
{
    currentSink() = std::move(sink);
}
}
