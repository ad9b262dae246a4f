#pragma once

#include <QStringView>

namespace lumarquill
{
// Finds one needle in many haystacks: a substring search by UTF-16 code units, testing sixteen (AVX2) or eight
// (SSE2) places at a time for the needle's first and last characters and comparing only those in full.
class SubstringFinder
{
public:
    enum class Case {
        Exact,
        // The haystack's ASCII capitals count as their small letters: a needle in lower case is found in a text
        // as if its ASCII letters were lowered. Every other character is compared as it is.
        FoldAscii,
    };

    explicit SubstringFinder(QStringView needle, Case matchCase = Case::Exact)
        : m_needle(needle)
        , m_fold(matchCase == Case::FoldAscii)
    {
    }

    // Where the needle first starts in the haystack at or after from; -1 when nowhere. An empty needle is
    // found at from.
    [[nodiscard]] qsizetype indexIn(QStringView haystack, qsizetype from = 0) const;
    [[nodiscard]] bool in(QStringView haystack) const { return indexIn(haystack) >= 0; }
    [[nodiscard]] QStringView needle() const { return m_needle; }

private:
    QStringView m_needle;
    bool m_fold;
};
}
