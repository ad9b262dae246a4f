#include "store/promptfilter.h"

#include "platform/parallelscan.h"

#include <algorithm>
#include <numeric>

namespace lumarquill
{
namespace
{
// Below this many candidates one thread is quicker than handing out the work.
constexpr qsizetype parallelFrom = 8192;
// How many answers are remembered: enough to delete back over a word typed letter by letter.
constexpr size_t rememberedAnswers = 12;

struct Hit {
    qsizetype at;
    qsizetype place;
};

// The candidates (positions given by at(0 .. count-1), ascending) where placeOf(i) finds the query (a place >= 0),
// in order, with those places; from(i) is where the search in candidate i starts. A long list is searched in
// pieces side by side. What the search will read of later candidates is asked for ahead.
template <typename At, typename From, typename PlaceOf>
void collectMatches(qsizetype count, const At &at, const From &from, const SearchIndex &index, const PlaceOf &placeOf,
                    PromptFilter::Answer &answer, bool keepPlaces)
{
    constexpr qsizetype entryAhead = 16;
    constexpr qsizetype textAhead = 8;
    const std::vector<std::vector<Hit>> found
        = parallel::scanInPieces<Hit>(count, parallelFrom, [&](qsizetype begin, qsizetype end, std::vector<Hit> &out) {
              for (qsizetype i = begin; i < end; ++i) {
                  if (i + entryAhead < end)
                      index.prefetchEntry(at(i + entryAhead));
                  if (i + textAhead < end)
                      index.prefetchText(at(i + textAhead), from(i + textAhead));
                  if (const qsizetype place = placeOf(i); place >= 0)
                      out.push_back({at(i), place});
              }
          });
    size_t total = 0;
    for (const std::vector<Hit> &piece : found)
        total += piece.size();
    answer.matches.reserve(total);
    if (keepPlaces)
        answer.places.reserve(total);
    for (const std::vector<Hit> &piece : found) {
        for (const Hit &hit : piece) {
            answer.matches.push_back(hit.at);
            if (keepPlaces)
                answer.places.push_back(hit.place);
        }
    }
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

bool PromptFilter::needsIndex(const Criteria &criteria)
{
    return !normalizedQuery(criteria.query).isEmpty() || !criteria.tags.isEmpty() || criteria.favoritesOnly;
}

bool PromptFilter::sameBase(quint64 revision, const Criteria &criteria) const
{
    return !m_answers.empty() && m_revision == revision && m_tags == criteria.tags && m_favoritesOnly == criteria.favoritesOnly;
}

void PromptFilter::setBase(quint64 revision, const Criteria &criteria)
{
    if (sameBase(revision, criteria))
        return;
    m_answers.clear();
    m_revision = revision;
    m_tags = criteria.tags;
    m_favoritesOnly = criteria.favoritesOnly;
}

void PromptFilter::remember(Answer answer)
{
    std::erase_if(m_answers, [&answer](const Answer &known) { return known.query == answer.query; });
    m_answers.push_front(std::move(answer));
    if (m_answers.size() > rememberedAnswers)
        m_answers.pop_back();
}

void PromptFilter::adopt(quint64 revision, const Criteria &criteria, Answer answer)
{
    setBase(revision, criteria);
    remember(std::move(answer));
}

const std::vector<qsizetype> &PromptFilter::matches(
    const QList<Prompt> &prompts, const SearchIndex &index, quint64 revision, const Criteria &criteria)
{
    const QString query = normalizedQuery(criteria.query);
    setBase(revision, criteria);
    const auto known = std::find_if(m_answers.begin(), m_answers.end(), [&query](const Answer &answer) { return answer.query == query; });
    if (known != m_answers.end()) {
        std::rotate(m_answers.begin(), known, known + 1);
        return m_answers.front().matches;
    }

    // The remembered answer with the fewest matches whose query the new one holds.
    const Answer *narrowed = nullptr;
    for (const Answer &answer : m_answers) {
        if (query.contains(answer.query) && (!narrowed || answer.matches.size() < narrowed->matches.size()))
            narrowed = &answer;
    }

    Answer answer{query, {}, {}};
    const SearchIndex::Needle needle(query);
    const bool keepPlaces = !query.isEmpty();
    if (!needsIndex(criteria)) {
        // Nothing asked: every prompt, without a look at any.
        answer.matches.resize(size_t(prompts.size()));
        std::iota(answer.matches.begin(), answer.matches.end(), qsizetype(0));
    } else if (narrowed) {
        // Where the shorter query is first found, the longer one, which holds it `shift` places in, cannot be
        // found before that many places earlier.
        const qsizetype shift = query.lastIndexOf(narrowed->query);
        const std::vector<qsizetype> &candidates = narrowed->matches;
        const std::vector<qsizetype> &places = narrowed->places;
        const auto at = [&candidates](qsizetype i) { return candidates[size_t(i)]; };
        const auto from = [&places, shift](qsizetype i) { return places.empty() ? 0 : std::max<qsizetype>(0, places[size_t(i)] - shift); };
        collectMatches(
            qsizetype(candidates.size()), at, from, index, [&](qsizetype i) { return index.find(at(i), needle, from(i)); }, answer, keepPlaces);
    } else {
        collectMatches(
            prompts.size(), [](qsizetype i) { return i; }, [](qsizetype) { return qsizetype(0); }, index,
            [&](qsizetype at) -> qsizetype {
                if (criteria.favoritesOnly && !index.favorite(at))
                    return -1;
                if (!criteria.tags.isEmpty() && !hasAllTags(prompts[at], criteria.tags))
                    return -1;
                return index.find(at, needle);
            },
            answer, keepPlaces);
    }
    remember(std::move(answer));
    return m_answers.front().matches;
}
}
