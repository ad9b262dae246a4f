/*
 * Finds {name} placeholders with a regular expression and fills them in by plain text replacement,
 * one name after another.
 */
#include "model/templatevariables.h"

#include <QRegularExpression>

namespace lumarquill
{
QStringList extractVariables(const QString &content)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-zA-Z0-9_\\-]+)\\}"));
    QStringList names;
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(content); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString substituteVariables(const QString &content, const QStringList &names, const QStringList &values)
{
    QString text = content;
    const qsizetype count = std::min(names.size(), values.size());
    // A value may bring in a later name's placeholder: names a, b with values "{b}", "x" turn
    // "{a}" into "x".
    for (qsizetype i = 0; i < count; ++i)
        text.replace(u'{' + names[i] + u'}', values[i]); // plain text replace: "$" and "\" stay as typed
    return text;
}
}
