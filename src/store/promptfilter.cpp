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
    SearchIndex::Following after;
};

// The candidates (positions given by at(0 .. count-1), ascending) that look(i, hit) finds the query in (setting
// the hit's place and what follows the query there), in order; from(i) is where the look at candidate i starts
// in its text, -1 when it will not read the text. A long list is searched in pieces side by side. What the
// search will read of later candidates is asked for ahead.
template <typename At, typename From, typename Look>
void collectMatches(qsizetype count, const At &at, const From &from, const SearchIndex &index, const Look &look,
                    PromptFilter::Answer &answer, bool keepPlaces)
{
    constexpr qsizetype entryAhead = 16;
    constexpr qsizetype textAhead = 8;
    const std::vector<std::vector<Hit>> found
        = parallel::scanInPieces<Hit>(count, parallelFrom, [&](qsizetype begin, qsizetype end, std::vector<Hit> &out) {
              for (qsizetype i = begin; i < end; ++i) {
                  if (i + entryAhead < end && from(i + entryAhead) >= 0)
                      index.prefetchEntry(at(i + entryAhead));
                  if (i + textAhead < end) {
                      if (const qsizetype start = from(i + textAhead); start >= 0)
                          index.prefetchText(at(i + textAhead), start);
                  }
                  Hit hit{at(i), -1, {}};
                  if (look(i, hit))
                      out.push_back(hit);
              }
          });
    size_t total = 0;
    for (const std::vector<Hit> &piece : found)
        total += piece.size();
    answer.matches.reserve(total);
    if (keepPlaces) {
        answer.places.reserve(total);
        answer.following.reserve(total);
    }
    for (const std::vector<Hit> &piece : found) {
        for (const Hit &hit : piece) {
            answer.matches.push_back(hit.at);
            if (keepPlaces) {
                answer.places.push_back(hit.place);
                answer.following.push_back(hit.after);
            }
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

    Answer answer{query, {}, {}, {}};
    const SearchIndex::Needle needle(query);
    const bool keepPlaces = !query.isEmpty();
    // Where the query is found in a prompt, and what follows it there.
    const auto found = [&](qsizetype at, qsizetype place, Hit &hit) {
        hit.place = place;
        if (place >= 0 && keepPlaces && !needle.acrossParts())
            hit.after = index.following(at, place + query.size());
        return place >= 0;
    };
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
        const std::vector<SearchIndex::Following> &following = narrowed->following;
        // Letters typed after the shorter query are looked for in what was seen to follow it where it was first
        // found: when they are there, the longer query is first found at that place, and the prompt is not read.
        const QStringView typed = shift == 0 && !places.empty() ? QStringView(query).sliced(narrowed->query.size()) : QStringView();
        const auto stillThere = [&](qsizetype i) {
            if (typed.isEmpty())
                return false;
            const SearchIndex::Following &after = following[size_t(i)];
            return typed.size() <= after.count
                && std::equal(typed.begin(), typed.end(), after.units, [](QChar a, char16_t b) { return a.unicode() == b; });
        };
        const auto at = [&candidates](qsizetype i) { return candidates[size_t(i)]; };
        // Where the longer query can first be, from where the shorter one was found.
        const auto earliest = [&](qsizetype i) { return places.empty() ? 0 : std::max<qsizetype>(0, places[size_t(i)] - shift); };
        const auto from = [&](qsizetype i) { return stillThere(i) ? -1 : earliest(i); };
        collectMatches(
            qsizetype(candidates.size()), at, from, index,
            [&](qsizetype i, Hit &hit) {
                if (stillThere(i)) {
                    const SearchIndex::Following &after = following[size_t(i)];
                    hit.place = places[size_t(i)];
                    hit.after.count = quint16(after.count - typed.size());
                    std::copy(after.units + typed.size(), after.units + after.count, hit.after.units);
                    return true;
                }
                return found(at(i), index.find(at(i), needle, earliest(i)), hit);
            },
            answer, keepPlaces);
    } else {
        collectMatches(
            prompts.size(), [](qsizetype i) { return i; }, [](qsizetype) { return qsizetype(0); }, index,
            [&](qsizetype at, Hit &hit) {
                if (criteria.favoritesOnly && !index.favorite(at))
                    return false;
                if (!criteria.tags.isEmpty() && !hasAllTags(prompts[at], criteria.tags))
                    return false;
                return found(at, index.find(at, needle), hit);
            },
            answer, keepPlaces);
    }
    remember(std::move(answer));
    return m_answers.front().matches;
}
}
