// Arbitrary bytes as a time stamp of the prompt file. Checks: parsing never crashes; the UTF-8 and the UTF-16
// readers agree; nothing outside the documented ISO-8601 pattern is accepted; what is accepted is written as
// text that reads back to the same time stamp, the same through both writers.
#include "fuzzcheck.h"
#include "model/timestamp.h"

#include <QRegularExpression>

using namespace lumarquill;
using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view utf8(reinterpret_cast<const char *>(data), size);
    const std::optional<Timestamp> parsed = parseTimestamp(utf8);
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const std::optional<Timestamp> parsedText = parseTimestamp(QStringView(text));
    check(parsed == parsedText, "the UTF-8 and UTF-16 readers disagree");
    if (!parsed)
        return 0;

    // \d of the pattern means ASCII digits only, and "$" the very end of the text.
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]?[0-9]{4,6})-?([0-9][0-9])-?([0-9][0-9])(?:[ T]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([-+])([0-9][0-9])(?::?([0-9][0-9]))?)?)?\\z"));
    check(pattern.match(text).hasMatch(), "a text outside the pattern was accepted");

    const QString written = formatTimestamp(*parsed);
    char buffer[64];
    const qsizetype length = formatTimestamp(*parsed, buffer);
    check(QString::fromUtf8(buffer, length) == written, "the two writers disagree");
    check(parseTimestamp(QStringView(written)) == parsed, "the written time stamp does not read back the same");
    return 0;
}
