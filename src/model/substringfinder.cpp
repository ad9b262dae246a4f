#include "model/substringfinder.h"

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumarquill
{
namespace
{
constexpr bool isSmallAsciiLetter(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

// What a haystack character is ORed with before it is compared with the needle's character c: 0x20 makes an
// ASCII capital its small letter, and (c being a small letter) leaves every other character unequal to c.
constexpr char16_t foldFor(char16_t c, bool fold)
{
    return fold && isSmallAsciiLetter(c) ? 0x20 : 0;
}

// Whether the needle is at place, given that its first and last characters are.
bool matchesAt(const char16_t *place, const char16_t *needle, qsizetype n, bool fold)
{
    if (!fold)
        return n <= 2 || std::memcmp(place + 1, needle + 1, size_t(n - 2) * sizeof(char16_t)) == 0;
    for (qsizetype i = 1; i + 1 < n; ++i) {
        if (char16_t(place[i] | foldFor(needle[i], true)) != needle[i])
            return false;
    }
    return true;
}

// The search from `at` on, at most up to `last`, over whole groups of places: *found is set to where the needle
// starts when it is found; gives the first place not yet looked at.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) qsizetype findWide(const char16_t *hay, qsizetype at, qsizetype last, const char16_t *needle, qsizetype n,
                                                   bool fold, qsizetype *found)
{
    const __m256i first = _mm256_set1_epi16(short(needle[0]));
    const __m256i final = _mm256_set1_epi16(short(needle[n - 1]));
    const __m256i firstFold = _mm256_set1_epi16(short(foldFor(needle[0], fold)));
    const __m256i finalFold = _mm256_set1_epi16(short(foldFor(needle[n - 1], fold)));
    for (; at + 15 <= last; at += 16) {
        // A long text is read well ahead, so its later lines come in while the earlier are looked at.
        _mm_prefetch(reinterpret_cast<const char *>(hay + at) + 512, _MM_HINT_T0);
        const __m256i starts = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at)), firstFold);
        const __m256i ends = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at + n - 1)), finalFold);
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(starts, first), _mm256_cmpeq_epi16(ends, final))));
        while (mask != 0) {
            const int lane = std::countr_zero(mask) / 2;
            if (matchesAt(hay + at + lane, needle, n, fold)) {
                *found = at + lane;
                return at;
            }
            mask &= ~(3u << (2 * lane));
        }
    }
    return at;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

#ifdef __SSE2__
qsizetype findNarrow(const char16_t *hay, qsizetype at, qsizetype last, const char16_t *needle, qsizetype n, bool fold, qsizetype *found)
{
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i final = _mm_set1_epi16(short(needle[n - 1]));
    const __m128i firstFold = _mm_set1_epi16(short(foldFor(needle[0], fold)));
    const __m128i finalFold = _mm_set1_epi16(short(foldFor(needle[n - 1], fold)));
    for (; at + 7 <= last; at += 8) {
        const __m128i starts = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at)), firstFold);
        const __m128i ends = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at + n - 1)), finalFold);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, final))));
        while (mask != 0) {
            const int lane = std::countr_zero(mask) / 2;
            if (matchesAt(hay + at + lane, needle, n, fold)) {
                *found = at + lane;
                return at;
            }
            mask &= ~(3u << (2 * lane));
        }
    }
    return at;
}
#endif
}

qsizetype SubstringFinder::indexIn(QStringView haystack, qsizetype from) const
{
    const qsizetype n = m_needle.size();
    if (from < 0)
        from = 0;
    if (n == 0)
        return from <= haystack.size() ? from : -1;
    if (haystack.size() - from < n)
        return -1;
    const auto *hay = reinterpret_cast<const char16_t *>(haystack.data());
    const auto *needle = reinterpret_cast<const char16_t *>(m_needle.data());
    const qsizetype last = haystack.size() - n; // the last place the needle can start
    qsizetype at = from;
    qsizetype found = -1;
#if defined(__GNUC__) && defined(__x86_64__)
    if (hasAvx2 && (at = findWide(hay, at, last, needle, n, m_fold, &found), found >= 0))
        return found;
#endif
#ifdef __SSE2__
    if ((at = findNarrow(hay, at, last, needle, n, m_fold, &found), found >= 0))
        return found;
#endif
    const char16_t firstFold = foldFor(needle[0], m_fold);
    const char16_t finalFold = foldFor(needle[n - 1], m_fold);
    for (; at <= last; ++at) {
        if (char16_t(hay[at] | firstFold) == needle[0] && char16_t(hay[at + n - 1] | finalFold) == needle[n - 1]
            && matchesAt(hay + at, needle, n, m_fold))
            return at;
    }
    return -1;
}
}
