/*
 * Turns a list of prompts into display orders, working on positions in the list so that the
 * prompts themselves are not moved. The free functions build a sort key per prompt and stable-sort
 * the positions; PromptOrder wraps them with a cached ranking, stamped with the list revision and
 * an order generation that tell whether it is still current. A request goes through arrange() to
 * prepare(), which ranks in place or hands a copy of the list to one worker, whose result
 * finished() takes in before emitting ready(). Until then arrange() works with the ranking it has,
 * or gives the matches back as they came.
 */
#include "store/promptorder.h"

#include "picker/pinyin.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

namespace lumarquill
{
namespace
{
struct NamedOrder {
    SortOrder order;
    const char16_t *name;
};
constexpr NamedOrder namedOrders[] = {
    { SortOrder::AsAdded, u"added" },
    { SortOrder::Newest, u"newest" },
    { SortOrder::RecentlyEdited, u"edited" },
    { SortOrder::Title, u"title" },
    { SortOrder::MostUsed, u"used" },
};

// A moment as microseconds on one clock: a UTC time (only ever read from a file) as the local wall clock shows it.
qint64 wallTime(const Timestamp &timestamp)
{
    // Local and UTC times must share a clock before they are compared: on a machine two hours
    // ahead, 10:00 UTC counts as 12:00 and so is later than a local 11:30.
    if (!timestamp.isUtc())
        return timestamp.wallMicroseconds();
    return Timestamp::fromDateTime(timestamp.toDateTime().toLocalTime()).wallMicroseconds();
}

// Positions in descending order of key, ties in list order.
template<typename Key> std::vector<qsizetype> byKeyDescending(const std::vector<Key> &keys)
{
    std::vector<qsizetype> positions(keys.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    // The operands are swapped instead of reversing an ascending sort, which would reverse ties
    // too: keys 5, 9, 5 give positions 1, 0, 2.
    std::stable_sort(positions.begin(), positions.end(), [&keys](qsizetype a, qsizetype b) { return keys[size_t(b)] < keys[size_t(a)]; });
    return positions;
}
}

QString sortorder::name(SortOrder order)
{
    for (const NamedOrder &named : namedOrders) {
        if (named.order == order)
            return QString::fromUtf16(named.name);
    }
    // An order missing from the table gets the name of the first entry, so that entry has to stay
    // the default.
    return QString::fromUtf16(namedOrders[0].name);
}

std::optional<SortOrder> sortorder::fromName(const QString &name)
{
    for (const NamedOrder &named : namedOrders) {
        // The match is exact, case included: "Title" is not "title" and gives nothing.
        if (name == QStringView(named.name))
            return named.order;
    }
    return std::nullopt;
}

QString sortorder::pinyinSpelling(QStringView title)
{
    QString spelled;
    spelled.reserve(title.size() * 3);
    for (qsizetype i = 0; i < title.size(); ++i) {
        // A character outside the basic plane takes two UTF-16 units and is looked up as one code
        // point. A lone surrogate is no pair and passes through as a single unit.
        const bool pair = title[i].isHighSurrogate() && i + 1 < title.size() && title[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(title[i], title[i + 1]) : title[i].unicode();
        const auto readings = picker::pinyin::mayHaveReading(c) ? picker::pinyin::readingsOf(c) : std::span<const std::uint16_t>();
        if (readings.empty()) {
            // Both units of a pair are copied together, and the index then skips the second, which
            // the loop would otherwise treat as a character of its own.
            spelled.append(title.sliced(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
            continue;
        }
        i += pair ? 1 : 0;
        const std::string_view syllable = picker::pinyin::syllable(readings.front());
        spelled.append(QLatin1StringView(syllable.data(), qsizetype(syllable.size())));
        // The space keeps syllables apart: two characters read "xi" and "an" stay distinct from
        // one read "xian".
        spelled.append(u' ');
    }
    return spelled;
}

std::vector<qsizetype> sortorder::sortedPositions(const QList<Prompt> &prompts, SortOrder order, const Context &context)
{
    const size_t count = size_t(prompts.size());
    switch (order) {
    case SortOrder::AsAdded:
        break;
    case SortOrder::Newest: {
        std::vector<qint64> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = wallTime(prompts[qsizetype(i)].createdAt());
        return byKeyDescending(keys);
    }
    case SortOrder::RecentlyEdited: {
        // A prompt never edited was last changed when it was made.
        std::vector<qint64> keys(count);
        for (size_t i = 0; i < count; ++i) {
            const Prompt &prompt = prompts[qsizetype(i)];
            keys[i] = wallTime(prompt.updatedAt().value_or(prompt.createdAt()));
        }
        return byKeyDescending(keys);
    }
    case SortOrder::MostUsed: {
        std::vector<int> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = context.useCounts.value(prompts[qsizetype(i)].id());
        // An id without a count yields 0, so prompts never used come after the used ones, in list
        // order.
        return byKeyDescending(keys);
    }
    case SortOrder::Title: {
        // One collator per call: a collator is not to be shared between threads.
        QCollator collator { QLocale(QLocale::English) };
        // Titles that differ only in case compare equal, and the stable sort leaves them in list
        // order.
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(count);
        for (const Prompt &prompt : prompts)
            keys.push_back(collator.sortKey(context.chinese ? pinyinSpelling(prompt.title()) : prompt.title()));
        std::vector<qsizetype> positions(count);
        std::iota(positions.begin(), positions.end(), qsizetype(0));
        std::stable_sort(
            positions.begin(), positions.end(), [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        return positions;
    }
    }
    std::vector<qsizetype> positions(count);
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    return positions;
}

PromptOrder::PromptOrder(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &PromptOrder::finished);
}

PromptOrder::~PromptOrder()
{
    // Once finished() has taken the result the future is invalid, so only a run not yet collected
    // is waited for.
    if (m_work.isValid())
        m_work.waitForFinished();
}

void PromptOrder::setOrder(SortOrder order)
{
    if (order == m_order)
        return;
    // The old ranking is kept as a stopgap; the new generation marks it, and a run still under
    // way, as out of date.
    m_order = order;
    ++m_generation;
}

void PromptOrder::setContext(sortorder::Context context)
{
    // Compared before the move below overwrites the old context.
    const bool matters = (m_order == SortOrder::Title && context.chinese != m_context.chinese)
        || (m_order == SortOrder::MostUsed && context.useCounts != m_context.useCounts);
    m_context = std::move(context);
    // Another order reads the context when it is ranked: only a change to what ranks the present one counts.
    if (matters)
        ++m_generation;
}

PromptOrder::Ranking PromptOrder::rank(const QList<Prompt> &prompts, SortOrder order, const sortorder::Context &context)
{
    Ranking ranking;
    ranking.positions = sortorder::sortedPositions(prompts, order, context);
    // The ranks are the inverse of the positions: positions 2, 0, 1 give ranks 1, 2, 0. Revision
    // and generation are left for the caller to stamp.
    ranking.ranks.resize(ranking.positions.size());
    for (size_t i = 0; i < ranking.positions.size(); ++i)
        ranking.ranks[size_t(ranking.positions[i])] = qsizetype(i);
    return ranking;
}

void PromptOrder::start(const QList<Prompt> &prompts, quint64 revision)
{
    if (m_working) {
        // One run at a time: a later request overwrites the waiting one, so lists in between are
        // never ranked.
        m_waiting = std::pair(prompts, revision);
        return;
    }
    m_working = true;
    const quint64 generation = m_generation;
    // Everything is captured by value, so the order and context can change on the owner's thread
    // during the run.
    m_work = QtConcurrent::run([prompts, revision, generation, order = m_order, context = m_context] {
        Ranking ranking = rank(prompts, order, context);
        ranking.rankOfId.reserve(prompts.size());
        // Walked in ranked order, so an id that occurs twice keeps its better place.
        for (const qsizetype position : ranking.positions) {
            if (!ranking.rankOfId.contains(prompts[position].id()))
                ranking.rankOfId.insert(prompts[position].id(), ranking.ranks[size_t(position)]);
        }
        ranking.revision = revision;
        ranking.generation = generation;
        return ranking;
    });
    m_watcher.setFuture(m_work);
}

void PromptOrder::finished()
{
    m_working = false;
    Ranking ranking = m_work.takeResult();
    const bool current = ranking.generation == m_generation;
    // A result for a superseded order is dropped when the ranking held covers as many prompts;
    // otherwise it still serves as a stopgap.
    if (current || !m_ranking || m_ranking->positions.size() != ranking.positions.size()) {
        m_ranking = std::move(ranking);
        ++m_rankingSerial;
    }
    if (m_waiting) {
        auto [prompts, revision] = *std::exchange(m_waiting, std::nullopt);
        // prepare() may have queued the very list that was being ranked; the result just taken
        // then answers it and no second run is needed.
        if (!(m_ranking && m_ranking->revision == revision && m_ranking->generation == m_generation))
            start(prompts, revision);
    }
    Q_EMIT ready();
}

bool PromptOrder::prepare(const QList<Prompt> &prompts, quint64 revision)
{
    if (m_order == SortOrder::AsAdded)
        return true;
    if (m_ranking && m_ranking->revision == revision && m_ranking->generation == m_generation)
        return true;
    if (prompts.size() < workerFrom) {
        m_ranking = rank(prompts, m_order, m_context);
        m_ranking->revision = revision;
        m_ranking->generation = m_generation;
        ++m_rankingSerial;
        return true;
    }
    // Repeated calls for a revision already waiting do not queue it again. An order changed
    // meanwhile is still honoured, since start() reads the order when it launches.
    if (!m_working || !m_waiting || m_waiting->second != revision)
        start(prompts, revision);
    return false;
}

const std::vector<qsizetype> &PromptOrder::arrange(const QList<Prompt> &prompts, quint64 revision, const std::vector<qsizetype> &matches)
{
    if (m_order == SortOrder::AsAdded)
        return matches;
    // The result does not matter here: the checks below go by whatever ranking is in place.
    static_cast<void>(prepare(prompts, revision));
    if (!m_ranking)
        return matches;
    // While the list's new ranking is made, the one before orders it by id: a prompt removed, added or moved in
    // the meantime does not throw the page back into the list's order.
    const bool byIds = m_ranking->revision != revision && !m_ranking->rankOfId.isEmpty();
    // A ranking made for a list as long still names every position once; a shorter or longer one does not.
    if (!byIds && m_ranking->positions.size() != size_t(prompts.size()))
        return matches;
    // Asking again for the same matches, as counting pages and then filling one does, costs only a
    // comparison.
    if (m_arrangedSerial == m_rankingSerial && m_arrangedRevision == revision && m_arrangedMatches == matches)
        return m_arranged;
    m_arrangedMatches = matches;
    m_arrangedRevision = revision;
    m_arrangedSerial = m_rankingSerial;
    m_arranged.clear();
    m_arranged.reserve(matches.size());
    if (byIds) {
        arrangeByIds(prompts, matches);
        return m_arranged;
    }
    const std::vector<qsizetype> &ranks = m_ranking->ranks;
    // With 80,000 ranked prompts, 10,000 matches take the walk and 9,999 are sorted.
    if (matches.size() * 8 >= ranks.size()) {
        // Many matches: walking the whole ranking once is quicker than sorting them.
        std::vector<bool> matched(ranks.size());
        for (const qsizetype position : matches)
            matched[size_t(position)] = true;
        for (const qsizetype position : m_ranking->positions) {
            if (matched[size_t(position)])
                m_arranged.push_back(position);
        }
    } else {
        m_arranged.assign(matches.begin(), matches.end());
        // Ranks are distinct and ties were settled in the ranking, so an unstable sort is enough.
        std::sort(m_arranged.begin(), m_arranged.end(), [&ranks](qsizetype a, qsizetype b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
    }
    return m_arranged;
}

void PromptOrder::arrangeByIds(const QList<Prompt> &prompts, const std::vector<qsizetype> &matches)
{
    // Each match goes to its id's place in the ranking, in one pass: no sort on the window's thread. A prompt the
    // ranking has not seen (or a second record of one id) is new: first among the newest and the latest edited,
    // else last.
    const bool newFirst = m_ranking->generation == m_generation && (m_order == SortOrder::Newest || m_order == SortOrder::RecentlyEdited);
    // Indexed by rank, with -1 for a place no match has taken. With ids A, B, C ranked in that
    // order and a list now holding C, D, A, all matching, the places become 2, -1, 0 and position
    // 1 is unseen: the outcome is 1, 2, 0 with new ones first, else 2, 0, 1.
    std::vector<qsizetype> placed(m_ranking->positions.size(), -1);
    std::vector<qsizetype> unseen;
    for (const qsizetype position : matches) {
        const auto found = m_ranking->rankOfId.constFind(prompts[position].id());
        if (found != m_ranking->rankOfId.cend() && placed[size_t(*found)] < 0)
            placed[size_t(*found)] = position;
        else
            unseen.push_back(position);
    }
    if (newFirst)
        m_arranged.assign(unseen.begin(), unseen.end());
    for (const qsizetype position : placed) {
        if (position >= 0)
            m_arranged.push_back(position);
    }
    if (!newFirst)
        m_arranged.insert(m_arranged.end(), unseen.begin(), unseen.end());
}
}
