#pragma once

#include "picker/pickerresults.h"

#include <QList>
#include <QString>

namespace lumarquill::picker
{
struct Snippet {
    QString text;
    QList<MarkRange> marks; // in text
};

// One line of the content for the picker's list: the line that holds anchor (a position in the content), cut
// to about width characters around it with "…" where it was cut, or without an anchor (-1) the content's first
// line with text. marks are ranges in the content; the parts of them inside the snippet are moved into it.
[[nodiscard]] Snippet snippetOf(const QString &content, qsizetype anchor, const QList<MarkRange> &marks, qsizetype width = 90);
}
