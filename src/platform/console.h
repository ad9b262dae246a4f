#pragma once

#include <QString>

#include <functional>

namespace lumarquill::console
{
// The console is the process's standard output. Service housekeeping and failures go here, one line each,
// flushed at once so nothing is lost when the process stops. Control characters in text are escaped
// (escapeControls), so text is always exactly one line.
void line(const QString &text);

// Tests capture console lines, as they would be printed, by installing a sink; an empty function restores
// standard output.
using Sink = std::function<void(const QString &)>;
void setSink(Sink sink);
}
