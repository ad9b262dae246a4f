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
// Whether the needle is at place, given that its first and last characters are.
bool matchesAt(const char16_t *place, const char16_t *needle, qsizetype n)
{
    return n <= 2 || std::memcmp(place + 1, needle + 1, size_t(n - 2) * sizeof(char16_t)) == 0;
}

// The search from `at` on, at most up to `last`, over whole groups of places: *found is set to where the needle
// starts when it is found; gives the first place not yet looked at.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) qsizetype findWide(const char16_t *hay, qsizetype at, qsizetype last, const char16_t *needle, qsizetype n,
                                                   qsizetype *found)
{
    const __m256i first = _mm256_set1_epi16(short(needle[0]));
    const __m256i final = _mm256_set1_epi16(short(needle[n - 1]));
    for (; at + 15 <= last; at += 16) {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at));
        const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at + n - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(starts, first), _mm256_cmpeq_epi16(ends, final))));
        while (mask != 0) {
            const int lane = std::countr_zero(mask) / 2;
            if (matchesAt(hay + at + lane, needle, n)) {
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
qsizetype findNarrow(const char16_t *hay, qsizetype at, qsizetype last, const char16_t *needle, qsizetype n, qsizetype *found)
{
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i final = _mm_set1_epi16(short(needle[n - 1]));
    for (; at + 7 <= last; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, final))));
        while (mask != 0) {
            const int lane = std::countr_zero(mask) / 2;
            if (matchesAt(hay + at + lane, needle, n)) {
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
    if (hasAvx2 && (at = findWide(hay, at, last, needle, n, &found), found >= 0))
        return found;
#endif
#ifdef __SSE2__
    if ((at = findNarrow(hay, at, last, needle, n, &found), found >= 0))
        return found;
#endif
    for (; at <= last; ++at) {
        if (hay[at] == needle[0] && hay[at + n - 1] == needle[n - 1] && matchesAt(hay + at, needle, n))
            return at;
    }
    return -1;
}
}
