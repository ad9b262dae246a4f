#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace lumarquill::environment
{
// Reads one environment variable of the process: absent when it is not set, the raw text (possibly empty)
// when it is.
[[nodiscard]] std::optional<QString> variable(const QString &name);

// A replaceable way to read environment variables, so tests can pose any environment without touching
// the process's own.
using Lookup = std::function<std::optional<QString>(const QString &name)>;

[[nodiscard]] Lookup system();
}
