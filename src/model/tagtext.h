#pragma once

#include <QString>
#include <QStringList>

namespace lumarquill
{
// The editor's tag field text: tags joined by ", ".
[[nodiscard]] QString joinTagText(const QStringList &tags);

// Splits at every comma, ASCII or full-width, and at the ideographic comma and the full-width semicolon; trims
// each piece, drops empty pieces and exact repeats, keeping the order of first appearance. A piece between
// ASCII commas that is one of kept (the tags the text was made from) is not split at the others.
[[nodiscard]] QStringList splitTagText(const QString &text, const QStringList &kept = {});
}
