#pragma once

#include <QString>
#include <QStringList>

namespace lumarquill
{
// A prompt's content may hold {name} placeholders; names are ASCII letters, digits, "_" and "-".

// The distinct placeholder names, in order of first appearance (exact comparison).
[[nodiscard]] QStringList extractVariables(const QString &content);

// The first text in braces that looks like a placeholder but is not one, braces included ("{城市}", "{ name }",
// "{first name}"): letters of any script, digits, "_", "-" and spaces, at most 40 of them, without a line break.
// Empty when there is none. Braces around code or JSON ("{"a": 1}", "{x, y}") are not taken for one.
[[nodiscard]] QString firstLookalikePlaceholder(const QString &content);

// Replaces every "{name}" of each variable in turn by its value, taken literally; each step works on the
// result of the one before. values[i] belongs to names[i].
[[nodiscard]] QString substituteVariables(const QString &content, const QStringList &names, const QStringList &values);
}
