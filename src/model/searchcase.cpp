#include "model/searchcase.h"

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
    return classify(reinterpret_cast<const char16_t *>(text.data()), text.size()) != Kind::Other;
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
