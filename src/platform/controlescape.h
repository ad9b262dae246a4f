#pragma once

#include <QString>
#include <QStringView>

namespace lumarquill
{
// Makes text that came from elsewhere (a title, an id, an address, a failure text) safe to write as part of one
// line of the log file or the console: whatever could end the line or start a terminal control sequence is
// written as a visible escape instead. Line feed, carriage return and tab become \n, \r and \t; the other C0
// controls and DEL become \x followed by two hex digits (ESC is \x1b); the C1 controls U+0080 to U+009F and the
// line and paragraph separators U+2028 and U+2029 become \u followed by four hex digits. Everything else,
// backslashes included, is kept as it is: Windows paths stay readable and the log's fixed texts unchanged; the
// escapes only have to make a forged line impossible, not to be read back.
[[nodiscard]] QString escapeControls(QStringView text);
}
