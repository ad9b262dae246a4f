#include "model/searchcase.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumarquill
{
namespace
{
// Blocks whose characters have no lower-case form: general punctuation, CJK symbols, kana, bopomofo, Hangul
// and the CJK ideographs, and the full-width punctuation around the full-width Latin letters.
constexpr bool isCaseless(char16_t c)
{
    return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFF20)
        || (c >= 0xFF3B && c <= 0xFFEF);
}

enum class Kind {
    NothingToLower,
    AsciiOnly,
    Other,
};

Kind classify(const char16_t *text, qsizetype size)
{
    bool upperAscii = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            upperAscii |= (c >= u'A' && c <= u'Z');
        else if (!isCaseless(c))
            return Kind::Other;
    }
    return upperAscii ? Kind::AsciiOnly : Kind::NothingToLower;
}
}

bool canLowerAsciiOnly(QStringView text)
{
    const auto *chars = reinterpret_cast<const char16_t *>(text.data());
    qsizetype at = 0;
#ifdef __SSE2__
    // Eight characters at a time through the usual text, ASCII and CJK ideographs; a group holding anything else
    // is looked at one character at a time.
    const __m128i flip = _mm_set1_epi16(short(0x8000)); // unsigned order through signed comparisons
    const __m128i asciiEnd = _mm_set1_epi16(short(0x80 ^ 0x8000));
    const __m128i cjkStart = _mm_set1_epi16(0x3000);
    const __m128i cjkSpan = _mm_set1_epi16(short(0x7000 ^ 0x8000));
    for (; at + 8 <= text.size(); at += 8) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        const __m128i ascii = _mm_cmplt_epi16(_mm_xor_si128(group, flip), asciiEnd);
        const __m128i cjk = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(group, cjkStart), flip), cjkSpan);
        if (_mm_movemask_epi8(_mm_or_si128(ascii, cjk)) != 0xFFFF && classify(chars + at, 8) == Kind::Other)
            return false;
    }
#endif
    return classify(chars + at, text.size() - at) != Kind::Other;
}

char16_t *lowerAsciiInto(QStringView text, char16_t *out)
{
    const auto *from = reinterpret_cast<const char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = from[i];
        out[i] = char16_t(c + ((c >= u'A' && c <= u'Z') ? 0x20 : 0));
    }
    return out + text.size();
}

QString lowerForSearch(const QString &text)
{
    switch (classify(reinterpret_cast<const char16_t *>(text.constData()), text.size())) {
    case Kind::NothingToLower:
        return text;
    case Kind::AsciiOnly: {
        QString lowered(text.size(), Qt::Uninitialized);
        lowerAsciiInto(text, reinterpret_cast<char16_t *>(lowered.data()));
        return lowered;
    }
    case Kind::Other:
        break;
    }
    return text.toLower();
}
}
