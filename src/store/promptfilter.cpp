#include "store/promptfilter.h"

#include "platform/parallelscan.h"

namespace lumarquill
{
namespace
{
// Below this many candidates one thread is quicker than handing out the work.
constexpr qsizetype parallelFrom = 8192;

// The candidates (positions given by at(0 .. count-1), ascending) that keep() accepts, in order; a long list is
// searched in pieces side by side. The texts of the candidate a few places ahead are asked for early.
template<typename At, typename Keep> std::vector<qsizetype> collectMatches(qsizetype count, const At &at, const SearchIndex &index, const Keep &keep)
{
    constexpr qsizetype ahead = 4;
    std::vector<std::vector<qsizetype>> found
        = parallel::scanInPieces<qsizetype>(count, parallelFrom, [&](qsizetype begin, qsizetype end, std::vector<qsizetype> &out) {
              for (qsizetype i = begin; i < end; ++i) {
                  if (i + ahead < end)
                      index.prefetch(at(i + ahead));
                  if (keep(at(i)))
                      out.push_back(at(i));
              }
          });
    if (found.size() == 1)
        return std::move(found.front());
    size_t total = 0;
    for (const std::vector<qsizetype> &piece : found)
        total += piece.size();
    std::vector<qsizetype> result;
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

void PromptFilter::adopt(quint64 revision, const Criteria &criteria, std::vector<qsizetype> matches)
{
    m_valid = true;
    m_revision = revision;
    m_query = normalizedQuery(criteria.query);
    m_tags = criteria.tags;
    m_favoritesOnly = criteria.favoritesOnly;
    m_matches = std::move(matches);
}

QString PromptFilter::normalizedQuery(const QString &query)
{
    return query.trimmed().toLower();
}

const std::vector<qsizetype> &PromptFilter::matches(
    const QList<Prompt> &prompts, const SearchIndex &index, quint64 revision, const Criteria &criteria)
{
    const QString query = normalizedQuery(criteria.query);
    const bool sameBase = m_valid && m_revision == revision && m_tags == criteria.tags && m_favoritesOnly == criteria.favoritesOnly;
    if (sameBase && m_query == query)
        return m_matches;

    const SearchIndex::Needle needle(query);
    const auto keep = [&](qsizetype at) {
        if (criteria.favoritesOnly && !index.favorite(at))
            return false;
        if (!criteria.tags.isEmpty() && !hasAllTags(prompts[at], criteria.tags))
            return false;
        return index.contains(at, needle);
    };

    if (sameBase && query.contains(m_query)) {
        // Every match of the longer query is a match of the shorter one.
        const std::vector<qsizetype> &previous = m_matches;
        m_matches = collectMatches(
            qsizetype(previous.size()), [&previous](qsizetype i) { return previous[size_t(i)]; }, index,
            [&](qsizetype at) { return index.contains(at, needle); });
    } else {
        m_matches = collectMatches(
            prompts.size(), [](qsizetype i) { return i; }, index, keep);
    }
    m_valid = true;
    m_revision = revision;
    m_query = query;
    m_tags = criteria.tags;
    m_favoritesOnly = criteria.favoritesOnly;
    return m_matches;
}
}
