#include "model/jsonreading.h"

#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumarquill::json
{
namespace
{
// A raw token from simdjson can run on to the start of the next one, so "12 ," arrives as "12 "
// with the space. The view is shortened; no bytes are copied.
std::string_view trimmedToken(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// A string in the compact text of a nested tag value, escaped the way the prompt file writes strings.
void appendQuoted(std::string &out, std::string_view utf8)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out.push_back('"');
    for (const char c : utf8) {
        // char may be signed, and a UTF-8 byte from 0x80 up would then be negative and pass the
        // test for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0xF]);
            } else {
                // Bytes of multi-byte characters pass through one by one, so non-ASCII text stays
                // UTF-8 and is not escaped.
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}
}

// As an example, 300 bytes of Chinese make 100 units; the limit is then 100 + 12 + 16 = 128, so a
// buffer of 300 is shrunk. Plain ASCII fills its buffer and is left alone.
QString toQString(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // fromUtf8 reserves one UTF-16 unit per byte; Chinese text needs a third of that.
    if (text.capacity() > text.size() + text.size() / 8 + 16)
        text.squeeze();
    return text;
}

namespace
{
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits after "\u"; -1 when they are not.
int hexQuad(const unsigned char *p, const unsigned char *end)
{
    // Checked before any digit is read, so a text cut off inside an escape is not read past its
    // end.
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        // "4e2d" builds up as 4, 78, 1250, 20013, which is 0x4E2D.
        value = value * 16 + digit;
    }
    return value;
}

// An upper bound of the UTF-16 units of UTF-8 bytes: one per character, two for those beyond U+FFFF.
qsizetype utf16Bound(const unsigned char *p, const unsigned char *end)
{
    qsizetype units = 0;
    // Continuation bytes (10xxxxxx) add nothing and a lead byte from 0xF0 adds two, so characters
    // of one, three and four bytes give 1 + 1 + 2 = 4 units. Escapes count each of their ASCII
    // bytes, more than they decode to, so the buffer cannot be too small.
    for (; p < end; ++p)
        units += ((*p & 0xC0) != 0x80) + (*p >= 0xF0);
    return units;
}
}

bool decodeString(std::string_view content, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(content.data());
    const auto *end = p + content.size();
    // Made to the bound's exact size: resizing would round the block up to the next power of two and need a
    // second allocation to give the rest back.
    out = QString(utf16Bound(p, end), Qt::Uninitialized);
    auto *begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *to = begin;
    while (p < end) {
#ifdef __SSE2__
        // Sixteen plain ASCII bytes (no backslash) at a time.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const int special = _mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
            if (special != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), _mm_unpackhi_epi8(bytes, zero));
            p += 16;
            to += 16;
        }
        if (p == end)
            break;
#endif
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c != '\\') {
                *to++ = c;
                ++p;
                continue;
            }
            if (end - p < 2)
                return false;
            const unsigned char escaped = p[1];
            p += 2;
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                *to++ = escaped;
                break;
            case 'b':
                *to++ = u'\b';
                break;
            case 'f':
                *to++ = u'\f';
                break;
            case 'n':
                *to++ = u'\n';
                break;
            case 'r':
                *to++ = u'\r';
                break;
            case 't':
                *to++ = u'\t';
                break;
            case 'u': {
                const int unit = hexQuad(p, end);
                if (unit < 0)
                    return false;
                p += 4;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false; // a low surrogate on its own
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate must be followed by an escaped low one.
                    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return false;
                    const int low = hexQuad(p + 2, end);
                    if (low < 0xDC00 || low > 0xDFFF)
                        return false;
                    p += 6;
                    *to++ = char16_t(unit);
                    *to++ = char16_t(low);
                } else {
                    *to++ = char16_t(unit);
                }
                break;
            }
            default:
                return false;
            }
            continue;
        }
        // The document was checked as UTF-8 as a whole, so the sequences here are well formed.
        if (c < 0xE0) {
            *to++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *to++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t code = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *to++ = char16_t(0xD7C0 + (code >> 10));
            *to++ = char16_t(0xDC00 | (code & 0x3FF));
            p += 4;
        }
    }
    out.truncate(to - begin);
    // Escapes make the text shorter than the bound; give back what is clearly too much.
    if (out.capacity() > out.size() + out.size() / 8 + 16)
        out.squeeze();
    return true;
}

simdjson::error_code readString(simdjson::ondemand::value &value, QString &out)
{
    const std::string_view token = trimmedToken(value.raw_json_token());
    // The length test matters for a lone quote, which is both first and last character and would
    // make the size minus two wrap around.
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') {
        // Not a plain string token: let simdjson read (or refuse) it.
        std::string_view text;
        if (const auto error = value.get_string().get(text))
            return error;
        out = toQString(text);
        return simdjson::SUCCESS;
    }
    // Decoded straight from the document into UTF-16, escapes and all.
    simdjson::ondemand::raw_json_string raw;
    // raw itself is not used. The call consumes the value, so that the parser stands behind it for
    // whatever is read next.
    if (const auto error = value.get_raw_json_string().get(raw))
        return error;
    if (!decodeString(token.substr(1, token.size() - 2), out))
        return simdjson::STRING_ERROR;
    return simdjson::SUCCESS;
}

// Gives a view, not a copy. Without escapes it points into the document; otherwise simdjson
// unescapes into the parser's buffer. The document and the parser must therefore outlive the view,
// and the parser must not start another document while it is in use.
simdjson::error_code readUtf8(simdjson::ondemand::value &value, std::string_view &out)
{
    const std::string_view token = trimmedToken(value.raw_json_token());
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"'
        && std::memchr(token.data() + 1, '\\', token.size() - 2) == nullptr) {
        simdjson::ondemand::raw_json_string raw;
        if (const auto error = value.get_raw_json_string().get(raw))
            return error;
        out = token.substr(1, token.size() - 2);
        return simdjson::SUCCESS;
    }
    return value.get_string().get(out);
}

namespace
{
// A number's value. simdjson's get_double refuses exponents of more than 18 digits that its full parser reads
// (1e-99999999999999999999 is 0), and get_number refuses the integers beyond 64 bits that get_double reads:
// the number is JSON when either reads it. Works for a value and for a scalar document.
template<typename Value>
simdjson::error_code readDouble(Value &value, double &out)
{
    const simdjson::error_code error = value.get_double().get(out);
    // Success and errors such as a wrong type are final; a refused number alone gets the second
    // reading.
    if (error != simdjson::NUMBER_ERROR)
        return error;
    simdjson::ondemand::number number;
    // If the second reading fails too, the first error is reported.
    if (value.get_number().get(number))
        return error;
    out = number.as_double();
    return simdjson::SUCCESS;
}
}

simdjson::error_code numberText(simdjson::ondemand::value &value, QString &out)
{
    const std::string_view token = trimmedToken(value.raw_json_token());
    double number = 0;
    if (const auto error = readDouble(value, number))
        return error;
    // Integers keep their own digits once they are known to be valid. Through a double,
    // 9007199254740993 would come out as 9007199254740992.
    if (token.find_first_of(".eE") == std::string_view::npos) {
        out = QString::fromLatin1(token.data(), qsizetype(token.size()));
        return simdjson::SUCCESS;
    }
    char buffer[64];
    // Writes the shortest text that reads back as the same double: 1.50 becomes "1.5" and 1e2
    // becomes "100". That takes at most 24 characters, so the buffer is large enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out = QString::fromLatin1(buffer, result.ptr - buffer);
    return simdjson::SUCCESS;
}

simdjson::error_code prepareParser(simdjson::ondemand::parser &parser, size_t documentSize)
{
    // The parser gets more depth than maxNesting, so skipValue can reach a container beyond the
    // limit and refuse it itself.
    return parser.allocate(documentSize, size_t(maxNesting) + 2);
}

// Without compact the value is just checked. With it, text is appended as the walk goes, so after
// an error compact holds a partial value that the caller must drop.
simdjson::error_code skipValue(simdjson::ondemand::value &value, std::string *compact)
{
    simdjson::ondemand::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    // The level is the document's, wherever the walk started, so no caller can get past the limit.
    if ((type == simdjson::ondemand::json_type::array || type == simdjson::ondemand::json_type::object)
        && value.current_depth() > maxNesting)
        return simdjson::DEPTH_ERROR;
    switch (type) {
    case simdjson::ondemand::json_type::array: {
        simdjson::ondemand::array array;
        if (const auto error = value.get_array().get(array))
            return error;
        if (compact)
            compact->push_back('[');
        bool first = true;
        for (auto element : array) {
            simdjson::ondemand::value item;
            if (const auto error = element.get(item))
                return error;
            // The comma goes before each element but the first, so none is left at the end and an
            // empty array gives "[]".
            if (compact && !first)
                compact->push_back(',');
            first = false;
            if (const auto error = skipValue(item, compact))
                return error;
        }
        if (compact)
            compact->push_back(']');
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        if (const auto error = value.get_object().get(object))
            return error;
        if (compact)
            compact->push_back('{');
        bool first = true;
        for (auto field : object) {
            if (compact && !first)
                compact->push_back(',');
            first = false;
            std::string_view key;
            if (const auto error = field.unescaped_key().get(key))
                return error;
            if (compact) {
                appendQuoted(*compact, key);
                compact->push_back(':');
            }
            simdjson::ondemand::value item;
            if (const auto error = field.value().get(item))
                return error;
            if (const auto error = skipValue(item, compact))
                return error;
        }
        if (compact)
            compact->push_back('}');
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view text;
        // Read even when nothing is written, since this is what checks the escapes.
        if (const auto error = value.get_string().get(text))
            return error;
        if (compact)
            appendQuoted(*compact, text);
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::number: {
        // The token must be taken before readDouble consumes the value. The spelling is kept, so
        // 1.50 stays "1.50" here, unlike in numberText.
        if (compact)
            compact->append(trimmedToken(value.raw_json_token()));
        double number = 0;
        return readDouble(value, number);
    }
    case simdjson::ondemand::json_type::boolean: {
        bool flag = false;
        if (const auto error = value.get_bool().get(flag))
            return error;
        if (compact)
            compact->append(flag ? "true" : "false");
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::null: {
        // The type is judged from the first character, so the literal still has to be confirmed as
        // null.
        bool isNull = false;
        if (const auto error = value.is_null().get(isNull))
            return error;
        if (!isNull)
            return simdjson::INCORRECT_TYPE;
        if (compact)
            compact->append("null");
        return simdjson::SUCCESS;
    }
    }
    return simdjson::INCORRECT_TYPE;
}

namespace
{
// A document that is a single string, number or literal. simdjson's getters for such a document may take
// letters glued to a literal ("falsex", "false|") and refuse a value followed by much white space, so literals
// are compared as text and the rest is read again without the white space around it.
simdjson::error_code checkScalarDocument(std::string_view text)
{
    constexpr std::string_view whiteSpace = " \t\n\r";
    const size_t first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos)
        return simdjson::EMPTY;
    // For "  12 " the first index is 2 and the last is 3, so the length is 3 + 1 - 2 = 2.
    text = text.substr(first, text.find_last_not_of(whiteSpace) + 1 - first);
    switch (text.front()) {
    case 't':
        return text == "true" ? simdjson::SUCCESS : simdjson::T_ATOM_ERROR;
    case 'f':
        return text == "false" ? simdjson::SUCCESS : simdjson::F_ATOM_ERROR;
    case 'n':
        return text == "null" ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    default:
        break;
    }
    // simdjson may read beyond the end of its input, so the trimmed text is copied into a buffer
    // with the padding it needs.
    const simdjson::padded_string padded(text);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::json_type type;
    simdjson::error_code error = parser.iterate(padded).get(document);
    // The type is asked for only when iterate() succeeded; either failure ends up in error.
    if (error || (error = document.type().get(type)))
        return error;
    if (type == simdjson::ondemand::json_type::string) {
        std::string_view content;
        error = document.get_string().get(content);
    } else if (type == simdjson::ondemand::json_type::number) {
        double number = 0;
        error = readDouble(document, number);
    } else {
        error = simdjson::INCORRECT_TYPE;
    }
    if (error)
        return error;
    // Not every getter looks past its value.
    return document.current_location().error() ? simdjson::SUCCESS : simdjson::TRAILING_CONTENT;
}
}

// The text must be the one the document was opened on. The check consumes the document, so it has
// to be rewound or opened again before its values are read.
simdjson::error_code checkDocument(simdjson::ondemand::document &document, std::string_view text)
{
    bool scalar = false;
    if (const auto error = document.is_scalar().get(scalar))
        return error;
    // simdjson does not hand out a scalar document as a value, so skipValue cannot be used for it.
    if (scalar)
        return checkScalarDocument(text);
    simdjson::error_code error = simdjson::SUCCESS;
    simdjson::ondemand::value value;
    if ((error = document.get_value().get(value)))
        return error;
    if ((error = skipValue(value)))
        return error;
    // The test is the reverse of the usual one: current_location() fails once all tokens are used
    // up, so success means something follows, as in "{} 1".
    if (!document.current_location().error())
        return simdjson::TRAILING_CONTENT;
    return simdjson::SUCCESS;
}

QString errorText(simdjson::error_code error)
{
    return QString::fromUtf8(simdjson::error_message(error));
}
}
