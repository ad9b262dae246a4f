/*
 * Turns a tag list into one line of text and back; a tag holding an ASCII comma comes back as
 * several tags.
 */
#include "model/tagtext.h"

namespace lumarquill
{
QString joinTagText(const QStringList &tags)
{
    return tags.join(QStringLiteral(", "));
}

QStringList splitTagText(const QString &text)
{
    QStringList tags;
    for (const QStringView piece : QStringView(text).split(u',')) {
        const QString tag = piece.trimmed().toString();
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}
}
