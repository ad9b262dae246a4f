#pragma once

#include <QString>

namespace lumarquill
{
// The same text as QString::toLower(), made quickly for the usual library text: English and Chinese. Text with
// nothing to lower is handed back shared; text whose only letters with case are ASCII is lowered in one pass;
// anything else goes through QString::toLower().
[[nodiscard]] QString lowerForSearch(const QString &text);

// True when the only characters of the text that have a lower-case form are ASCII letters, so that lowering
// it keeps its length and lowerAsciiInto gives what QString::toLower() gives.
[[nodiscard]] bool canLowerAsciiOnly(QStringView text);
// Writes the text with ASCII letters lowered to out (room for text.size() units); returns the end.
char16_t *lowerAsciiInto(QStringView text, char16_t *out);
}
