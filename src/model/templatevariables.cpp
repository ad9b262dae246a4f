/*
 * Finds {name} placeholders by regular expression, reports the first near miss, and fills names in
 * by plain text replacement.
 */
#include "model/templatevariables.h"

#include <QRegularExpression>

#include <algorithm>

namespace lumarquill
{
QStringList extractVariables(const QString &content)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-zA-Z0-9_\\-]+)\\}"));
    QStringList names;
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(content); it.hasNext();) {
        const QString name = it.next().captured(1);
        // A repeated name is dropped here, so "{b} {a} {b}" gives b, a.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString firstLookalikePlaceholder(const QString &content)
{
    static const QRegularExpression braces(QStringLiteral("\\{([^{}\\r\\n]{1,40})\\}"));
    static const QRegularExpression placeholder(QStringLiteral("^[a-zA-Z0-9_\\-]+$"));
    for (QRegularExpressionMatchIterator it = braces.globalMatch(content); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        // The braces pattern matches real placeholders too; they and blank names are passed over
        // so that the search goes on to later braces.
        if (placeholder.match(name).hasMatch() || name.trimmed().isEmpty())
            continue;
        const bool nameLike = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            return c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u'-' || c == u' ';
        });
        if (nameLike)
            return match.captured(0);
    }
    return {};
}

QString substituteVariables(const QString &content, const QStringList &names, const QStringList &values)
{
    QString text = content;
    // The shorter list sets the count: a name without a value keeps its placeholder in the text.
    const qsizetype count = std::min(names.size(), values.size());
    // A value put in early is searched by later steps: with names a, b and values "{b}", "x", the
    // text "{a}" ends as "x".
    for (qsizetype i = 0; i < count; ++i)
        text.replace(u'{' + names[i] + u'}', values[i]); // plain text replace: "$" and "\" stay as typed
    return text;
}
}
