#pragma once

#include <QString>
#include <QStringList>

namespace lumarquill
{
// A prompt's content may hold {name} placeholders; names are ASCII letters, digits, "_" and "-".

// The distinct placeholder names, in order of first appearance (exact comparison).
[[nodiscard]] QStringList extractVariables(const QString &content);

// Replaces every "{name}" of each variable in turn by its value, taken literally; each step works on the
// result of the one before. values[i] belongs to names[i].
[[nodiscard]] QString substituteVariables(const QString &content, const QStringList &names, const QStringList &values);
}
