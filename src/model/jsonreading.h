#pragma once

#include "model/jsonvalue.h"

#include <QString>

#include <string>
#include <string_view>

namespace lumarquill::json
{
// Helpers for reading a document on demand while still checking all of it: every value passed through them
// is read completely (strings unescaped, numbers and literals parsed), so a document that is not JSON is
// noticed even in parts nobody keeps.

// Reads a JSON string as text, decoded straight from the document into UTF-16.
simdjson::error_code readString(simdjson::ondemand::value &value, QString &out);
// Reads a JSON string as UTF-8 bytes; valid until the next value is read.
simdjson::error_code readUtf8(simdjson::ondemand::value &value, std::string_view &out);
// The text of a JSON string's content (between the quotes, of a document checked as UTF-8): escapes resolved,
// with the same refusals as simdjson (an unknown escape, bad hex digits, an unpaired surrogate).
[[nodiscard]] bool decodeString(std::string_view content, QString &out);
// Text from UTF-8 bytes, without the spare capacity QString::fromUtf8 leaves behind.
QString toQString(std::string_view utf8);

// The deepest nesting of arrays and objects that is read (the document's top-level value is level 1). Deeper
// text is refused with DEPTH_ERROR: the readers that walk into nested values recurse once per level, and the
// stack of a worker thread must hold that walk in every build, sanitizers included.
inline constexpr int maxNesting = 1024;

// Prepares a parser for a document of the given size that may nest up to maxNesting levels (simdjson's own
// bookkeeping in checked builds is sized by its depth limit, which must lie above ours).
simdjson::error_code prepareParser(simdjson::ondemand::parser &parser, size_t documentSize);

// Reads and checks the value without keeping it. When compact is given, the value's JSON text is appended to it
// without insignificant white space: numbers as written, strings escaped as the prompt file writes them.
// An array or object nested deeper than maxNesting gives DEPTH_ERROR.
simdjson::error_code skipValue(simdjson::ondemand::value &value, std::string *compact = nullptr);

// The text of a number as a tag: an integer as written; any other number as the shortest decimal text that
// reads back to the same double (1.50 → "1.5", 1e3 → "1000").
simdjson::error_code numberText(simdjson::ondemand::value &value, QString &out);

// Reads and checks a whole document that is not expected to hold what the caller wants (to tell "not JSON" from
// "JSON of another shape"). Includes the check for anything after the value. text is the document's whole text.
simdjson::error_code checkDocument(simdjson::ondemand::document &document, std::string_view text);

[[nodiscard]] QString errorText(simdjson::error_code error);
}
