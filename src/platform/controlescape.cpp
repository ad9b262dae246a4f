/*
 * Rewrites control characters and Unicode line separators as visible backslash escapes, copying
 * the text before the first of them in one piece.
 */
#include "platform/controlescape.h"

namespace lumarquill
{
namespace
{
bool needsEscape(char16_t c)
{
    // Surrogates lie outside these ranges, so pairs pass through unchanged.
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}
}

QString escapeControls(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text.toString();

    QString escaped = text.left(first).toString();
    // The 16 extra units are only a head start; the string grows if escapes need more.
    escaped.reserve(text.size() + 16);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c)) {
            escaped += QChar(c);
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (c == u'\r') {
            escaped += QStringLiteral("\\r");
        } else if (c == u'\t') {
            escaped += QStringLiteral("\\t");
        } else if (c < 0x80) {
            // Two hex digits are enough below 0x80: ESC (27) becomes \x1b.
            escaped += QStringLiteral("\\x") + QStringLiteral("%1").arg(int(c), 2, 16, QLatin1Char('0'));
        } else {
            escaped += QStringLiteral("\\u") + QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}
}
