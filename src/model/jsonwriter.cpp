#include "model/jsonwriter.h"

#include "platform/hugepages.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumarquill
{
JsonWriter::JsonWriter(qsizetype reserveBytes) : m_writer(m_buffer)
{
    if (reserveBytes > 0) {
        m_buffer.Reserve(size_t(reserveBytes));
        // A whole library's text is large: fill it in huge pages where the system offers them.
        hugepages::preferFor(const_cast<char *>(m_buffer.GetString()), reserveBytes);
    }
}

QByteArray JsonWriter::toByteArray() const
{
    const std::string_view text = view();
    QByteArray bytes(qsizetype(text.size()), Qt::Uninitialized);
    hugepages::preferFor(bytes.data(), bytes.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

namespace
{
// What rapidjson writes for an ASCII character in a string: 0 for itself, a letter for a short escape, 'u' for
// \u00XX.
constexpr char escapeOf(char16_t c)
{
    switch (c) {
    case u'"':
        return '"';
    case u'\\':
        return '\\';
    case u'\b':
        return 'b';
    case u'\f':
        return 'f';
    case u'\n':
        return 'n';
    case u'\r':
        return 'r';
    case u'\t':
        return 't';
    default:
        return c < 0x20 ? 'u' : 0;
    }
}

#ifdef __SSE2__
// Whether the eight characters need nothing but narrowing: ASCII, no control character, quote or backslash.
inline bool plainAscii(__m128i group)
{
    const __m128i wide = _mm_and_si128(group, _mm_set1_epi16(short(0xFF80)));
    const __m128i special
        = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(group, _mm_set1_epi16(0x20)), _mm_cmpeq_epi16(group, _mm_set1_epi16('"'))),
            _mm_cmpeq_epi16(group, _mm_set1_epi16('\\')));
    // A non-ASCII character is negative or above 0x7F; both leave the wide bits set.
    return _mm_movemask_epi8(_mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi16(wide, _mm_setzero_si128()), _mm_set1_epi8(-1)), special)) == 0;
}
#endif
}

bool JsonWriter::writeStringDirectly(QStringView text)
{
    const auto *from = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype size = text.size();
    // At most six bytes a character (\u00XX), and the quotes.
    char *const begin = m_buffer.Push(size_t(size) * 6 + 2);
    char *to = begin;
    *to++ = '"';
    qsizetype at = 0;
    while (at < size) {
#ifdef __SSE2__
        for (; at + 8 <= size; at += 8) {
            const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + at));
            if (!plainAscii(group))
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_packus_epi16(group, group));
            to += 8;
        }
        if (at == size)
            break;
#endif
        // A group with something to escape or encode is taken a character at a time.
        const qsizetype groupEnd = std::min(size, at + 8);
        while (at < groupEnd) {
            const char16_t c = from[at++];
            if (c < 0x80) {
                const char escape = escapeOf(c);
                if (escape == 0) {
                    *to++ = char(c);
                } else if (escape != 'u') {
                    *to++ = '\\';
                    *to++ = escape;
                } else {
                    static constexpr char hex[] = "0123456789ABCDEF";
                    std::memcpy(to, "\\u00", 4);
                    to[4] = hex[c >> 4];
                    to[5] = hex[c & 0xF];
                    to += 6;
                }
            } else if (c < 0x800) {
                *to++ = char(0xC0 | (c >> 6));
                *to++ = char(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                *to++ = char(0xE0 | (c >> 12));
                *to++ = char(0x80 | ((c >> 6) & 0x3F));
                *to++ = char(0x80 | (c & 0x3F));
            } else {
                m_buffer.Pop(size_t(size) * 6 + 2);
                return false;
            }
        }
    }
    *to++ = '"';
    m_buffer.Pop(size_t(size) * 6 + 2 - size_t(to - begin));
    return true;
}

void JsonWriter::string(QStringView text)
{
    m_writer.beforeValue(rapidjson::kStringType);
    if (writeStringDirectly(text))
        return;
    // Rare: the encoder pairs surrogates and stands U+FFFD for one alone. The separator is already written.
    const qsizetype needed = m_encoder.requiredSpace(text.size());
    if (m_scratch.size() < size_t(needed))
        m_scratch.resize(size_t(needed));
    char *end = m_encoder.appendToBuffer(m_scratch.data(), text);
    m_writer.stringAfterSeparator(m_scratch.data(), size_t(end - m_scratch.data()));
}
}
