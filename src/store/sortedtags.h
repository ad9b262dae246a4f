#pragma once

#include "model/prompt.h"

#include <QList>
#include <QStringList>

namespace lumarquill
{
// Every tag of the prompts once (exact text), sorted by the lower-cased text compared in UTF-16 code units;
// tags equal when lower-cased keep the order of their first appearance.
[[nodiscard]] QStringList sortedTags(const QList<Prompt> &prompts);

// sortedTags of a list, given sortedTags of the list without its last prompt (tags that list is the result for).
[[nodiscard]] QStringList withTagsOf(QStringList tags, const Prompt &appended);
}
