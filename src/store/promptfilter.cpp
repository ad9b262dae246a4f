#include "store/promptfilter.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <bit>
#include <cstring>
#include <numeric>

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

// The places (from `at` on, at most up to `last`) where the needle starts: candidates are the places where both
// its first and its last character match, tested sixteen or eight places at a time; only those are compared in
// full. Gives the first place not yet looked at, or -1 when the needle was found.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) qsizetype findWide(const char16_t *hay, qsizetype at, qsizetype last, const char16_t *needle, qsizetype n)
{
    const __m256i first = _mm256_set1_epi16(short(needle[0]));
    const __m256i final = _mm256_set1_epi16(short(needle[n - 1]));
    for (; at + 15 <= last; at += 16) {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at));
        const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at + n - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(starts, first), _mm256_cmpeq_epi16(ends, final))));
        while (mask != 0) {
            const int lane = std::countr_zero(mask) / 2;
            if (matchesAt(hay + at + lane, needle, n))
                return -1;
            mask &= ~(3u << (2 * lane));
        }
    }
    return at;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

#ifdef __SSE2__
qsizetype findNarrow(const char16_t *hay, qsizetype at, qsizetype last, const char16_t *needle, qsizetype n)
{
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i final = _mm_set1_epi16(short(needle[n - 1]));
    for (; at + 7 <= last; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, final))));
        while (mask != 0) {
            const int lane = std::countr_zero(mask) / 2;
            if (matchesAt(hay + at + lane, needle, n))
                return -1;
            mask &= ~(3u << (2 * lane));
        }
    }
    return at;
}
#endif

// Finds one needle in many haystacks (a plain substring search, by UTF-16 code units).
class Finder
{
public:
    explicit Finder(QStringView needle)
        : m_needle(needle)
    {
    }

    [[nodiscard]] bool in(QStringView haystack) const
    {
        const qsizetype n = m_needle.size();
        if (n == 0)
            return true;
        if (haystack.size() < n)
            return false;
        const auto *hay = reinterpret_cast<const char16_t *>(haystack.data());
        const auto *needle = reinterpret_cast<const char16_t *>(m_needle.data());
        const qsizetype last = haystack.size() - n; // the last place the needle can start
        qsizetype at = 0;
#if defined(__GNUC__) && defined(__x86_64__)
        if (hasAvx2 && (at = findWide(hay, at, last, needle, n)) < 0)
            return true;
#endif
#ifdef __SSE2__
        if ((at = findNarrow(hay, at, last, needle, n)) < 0)
            return true;
#endif
        for (; at <= last; ++at) {
            if (hay[at] == needle[0] && hay[at + n - 1] == needle[n - 1] && matchesAt(hay + at, needle, n))
                return true;
        }
        return false;
    }

private:
    QStringView m_needle;
};

// Below this many candidates one thread is quicker than handing out the work.
constexpr qsizetype parallelFrom = 8192;

// The candidates (positions given by at(0 .. count-1), ascending) that keep() accepts, in order. A long list is
// cut into pieces searched side by side on the pool's threads and the caller's, then put back together.
template <typename At, typename Keep>
std::vector<qsizetype> collectMatches(qsizetype count, const At &at, const Keep &keep)
{
    std::vector<qsizetype> result;
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (count < parallelFrom || threads < 2) {
        result.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            if (keep(at(i)))
                result.push_back(at(i));
        }
        return result;
    }
    // A few pieces per thread, so a piece rich in matches does not hold up the rest.
    std::vector<int> pieces(size_t(threads) * 4);
    std::iota(pieces.begin(), pieces.end(), 0);
    std::vector<std::vector<qsizetype>> found(pieces.size());
    const qsizetype pieceCount = qsizetype(pieces.size());
    QtConcurrent::blockingMap(pieces, [&](int piece) {
        const qsizetype begin = count * piece / pieceCount;
        const qsizetype end = count * (piece + 1) / pieceCount;
        std::vector<qsizetype> &out = found[size_t(piece)];
        for (qsizetype i = begin; i < end; ++i) {
            if (keep(at(i)))
                out.push_back(at(i));
        }
    });
    size_t total = 0;
    for (const std::vector<qsizetype> &piece : found)
        total += piece.size();
    result.reserve(total);
    for (const std::vector<qsizetype> &piece : found)
        result.insert(result.end(), piece.begin(), piece.end());
    return result;
}

bool hasAllTags(const Prompt &prompt, const QStringList &tags)
{
    for (const QString &tag : tags) {
        if (!prompt.tags().contains(tag))
            return false;
    }
    return true;
}
}

QString PromptFilter::normalizedQuery(const QString &query)
{
    return query.trimmed().toLower();
}

const std::vector<qsizetype> &PromptFilter::matches(const QList<Prompt> &prompts, const SearchIndex &index, quint64 revision,
                                                     const Criteria &criteria)
{
    const QString query = normalizedQuery(criteria.query);
    const bool sameBase = m_valid && m_revision == revision && m_tags == criteria.tags && m_favoritesOnly == criteria.favoritesOnly;
    if (sameBase && m_query == query)
        return m_matches;

    const Finder finder(query);
    const auto keep = [&](qsizetype at) {
        if (criteria.favoritesOnly && !index.favorite(at))
            return false;
        if (!criteria.tags.isEmpty() && !hasAllTags(prompts[at], criteria.tags))
            return false;
        return finder.in(index.text(at));
    };

    if (sameBase && query.contains(m_query)) {
        // Every match of the longer query is a match of the shorter one.
        const std::vector<qsizetype> &previous = m_matches;
        m_matches = collectMatches(qsizetype(previous.size()), [&previous](qsizetype i) { return previous[size_t(i)]; },
                                   [&](qsizetype at) { return finder.in(index.text(at)); });
    } else {
        m_matches = collectMatches(prompts.size(), [](qsizetype i) { return i; }, keep);
    }
    m_valid = true;
    m_revision = revision;
    m_query = query;
    m_tags = criteria.tags;
    m_favoritesOnly = criteria.favoritesOnly;
    return m_matches;
}
}
