#include "store/promptfilter.h"

#include <cstring>

namespace lumarquill
{
namespace
{
// Finds one needle in many haystacks: the first character is located with Qt's vectorised character search,
// the rest compared in place.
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
        const QChar first = m_needle.front();
        const QStringView rest = m_needle.mid(1);
        const qsizetype last = haystack.size() - n;
        qsizetype from = 0;
        while (from <= last) {
            const qsizetype at = QStringView(haystack.data(), last + 1).indexOf(first, from);
            if (at < 0)
                return false;
            if (std::memcmp(haystack.data() + at + 1, rest.data(), size_t(rest.size()) * sizeof(QChar)) == 0)
                return true;
            from = at + 1;
        }
        return false;
    }

private:
    QStringView m_needle;
};

bool hasAllTags(const Prompt &prompt, const QStringList &tags)
{
    for (const QString &tag : tags) {
        if (!prompt.tags().contains(tag))
            return false;
    }
    return true;
}

bool matchesQuery(const Prompt &prompt, const Finder &finder, QStringView query)
{
    const PromptSearchText &text = prompt.searchText();
    if (!query.contains(u'\n'))
        return finder.in(text.title) || finder.in(text.content) || finder.in(text.tags);
    // A query holding a line break can only match across the parts, so it looks at the joined text.
    const QString joined = text.title + u'\n' + text.content + u'\n' + text.tags;
    return finder.in(joined);
}
}

QString PromptFilter::normalizedQuery(const QString &query)
{
    return query.trimmed().toLower();
}

bool PromptFilter::passes(const Prompt &prompt, QStringView loweredQuery, const QStringList &tags, bool favoritesOnly)
{
    if (favoritesOnly && !prompt.favorite())
        return false;
    if (!hasAllTags(prompt, tags))
        return false;
    return loweredQuery.isEmpty() || matchesQuery(prompt, Finder(loweredQuery), loweredQuery);
}

const std::vector<qsizetype> &PromptFilter::matches(const QList<Prompt> &prompts, quint64 revision, const Criteria &criteria)
{
    const QString query = normalizedQuery(criteria.query);
    const bool sameBase = m_valid && m_revision == revision && m_tags == criteria.tags && m_favoritesOnly == criteria.favoritesOnly;
    if (sameBase && m_query == query)
        return m_matches;

    const Finder finder(query);
    const auto keep = [&](const Prompt &prompt) {
        if (criteria.favoritesOnly && !prompt.favorite())
            return false;
        if (!hasAllTags(prompt, criteria.tags))
            return false;
        return query.isEmpty() || matchesQuery(prompt, finder, query);
    };

    std::vector<qsizetype> result;
    if (sameBase && query.contains(m_query)) {
        // Every match of the longer query is a match of the shorter one.
        result.reserve(m_matches.size());
        for (const qsizetype index : m_matches) {
            if (query.isEmpty() || matchesQuery(prompts[index], finder, query))
                result.push_back(index);
        }
    } else {
        result.reserve(size_t(prompts.size()));
        for (qsizetype index = 0; index < prompts.size(); ++index) {
            if (keep(prompts[index]))
                result.push_back(index);
        }
    }
    m_matches = std::move(result);
    m_valid = true;
    m_revision = revision;
    m_query = query;
    m_tags = criteria.tags;
    m_favoritesOnly = criteria.favoritesOnly;
    return m_matches;
}
}
