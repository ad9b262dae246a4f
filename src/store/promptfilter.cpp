#include "store/promptfilter.h"

#include "model/substringfinder.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>

namespace lumarquill
{
namespace
{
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

    const SubstringFinder finder(query);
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
