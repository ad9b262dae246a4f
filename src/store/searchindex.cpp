/*
 * Builds one entry per prompt and answers substring searches over them by position. Each entry
 * holds the three texts apart, yet places are counted as if they were joined by line feeds, so
 * find and following both go through partAt to turn a joined place into a part and an offset. The
 * edits work on the same vector, whose order has to match the prompt list, since callers name a
 * prompt by its index alone.
 */
#include "store/searchindex.h"

#include "model/searchcase.h"
#include "platform/parallelscan.h"

#include <iterator>

namespace lumarquill
{
namespace
{
// Below this many prompts one thread is quicker than handing out the work.
constexpr qsizetype parallelFrom = 8192;

// The part as the search reads it: the text itself when folding ASCII capitals lowers it, else lowered.
QString searchedPart(const QString &text)
{
    return canLowerAsciiOnly(text) ? text : text.toLower();
}
}

SearchIndex::Entry SearchIndex::entryOf(const Prompt &prompt)
{
    const QStringList &tags = prompt.tags();
    // A lone tag skips join, so its text can stay shared with the prompt.
    return {searchedPart(prompt.title()), searchedPart(prompt.content()),
            searchedPart(tags.size() == 1 ? tags.front() : tags.join(u',')), prompt.favorite()};
}

qsizetype SearchIndex::find(qsizetype index, const Needle &needle, qsizetype from) const
{
    const Entry &entry = m_entries[size_t(index)];
    const SubstringFinder &finder = needle.m_finder;
    // The parts are put together for a needle that can only be found across them.
    if (needle.m_acrossParts)
        return finder.indexIn(QString(entry.title + u'\n' + entry.content + u'\n' + entry.tags), from);
    // Any other needle lies within one part; each part starts one place (its line feed) after the one before.
    const PartAt first = partAt(entry, from);
    const std::array<const QString *, 3> parts = entry.parts();
    qsizetype start = first.start;
    // When from lies past the tags, partAt gives number 3 and the loop does not run.
    for (int number = first.number; number < int(parts.size()); ++number) {
        const QString &part = *parts[size_t(number)];
        // With the title "Plan", the content starts at 5: from 7 searches it from offset 2, and a
        // hit at offset 3 returns 8. For later parts from - start is negative, so they are
        // searched from their beginning.
        const qsizetype at = finder.indexIn(part, std::max<qsizetype>(0, from - start));
        if (at >= 0)
            return start + at;
        start += part.size() + 1;
    }
    return -1;
}

SearchIndex::Following SearchIndex::following(qsizetype index, qsizetype place) const
{
    Following after;
    const PartAt at = partAt(m_entries[size_t(index)], place);
    if (!at.part)
        return after;
    // At a part's end the rest is empty and count stays 0.
    const QStringView rest = QStringView(*at.part).sliced(place - at.start);
    after.count = quint16(std::min<qsizetype>(rest.size(), Following::capacity));
    for (int i = 0; i < after.count; ++i) {
        const char16_t unit = rest[i].unicode();
        // Setting bit 0x20 turns "A" (0x41) into "a" (0x61).
        after.units[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit | 0x20) : unit;
    }
    return after;
}

void SearchIndex::append(const Prompt &prompt)
{
    m_entries.push_back(entryOf(prompt));
}

void SearchIndex::append(const QList<Prompt> &prompts)
{
    // A whole library is taken in pieces side by side.
    std::vector<std::vector<Entry>> pieces
        = parallel::scanInPieces<Entry>(prompts.size(), parallelFrom, [&prompts](qsizetype begin, qsizetype end, std::vector<Entry> &out) {
              out.reserve(size_t(end - begin));
              for (qsizetype i = begin; i < end; ++i)
                  out.push_back(entryOf(prompts[i]));
          });
    m_entries.reserve(m_entries.size() + size_t(prompts.size()));
    for (std::vector<Entry> &piece : pieces)
        std::move(piece.begin(), piece.end(), std::back_inserter(m_entries));
}

void SearchIndex::append(SearchIndex &&other)
{
    if (m_entries.empty()) {
        m_entries = std::move(other.m_entries);
    } else {
        m_entries.reserve(m_entries.size() + other.m_entries.size());
        std::move(other.m_entries.begin(), other.m_entries.end(), std::back_inserter(m_entries));
    }
    // Moving entries one by one leaves emptied ones behind in other, so they are dropped here.
    other.clear();
}

void SearchIndex::replace(qsizetype index, const Prompt &prompt)
{
    m_entries[size_t(index)] = entryOf(prompt);
}

void SearchIndex::insert(qsizetype index, const Prompt &prompt)
{
    m_entries.insert(m_entries.begin() + index, entryOf(prompt));
}

void SearchIndex::setFavorite(qsizetype index, bool favorite)
{
    m_entries[size_t(index)].favorite = favorite;
}

void SearchIndex::remove(const std::vector<qsizetype> &indices)
{
    if (indices.empty())
        return;
    std::vector<Entry> kept;
    kept.reserve(m_entries.size() - indices.size());
    // One pass suffices because next only moves forward: {1, 3} out of five entries keeps 0, 2 and
    // 4. The positions must be distinct, ascending and in range, as next would otherwise wait at
    // one that never matches and the later ones would stay.
    auto next = indices.begin();
    for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i) {
        if (next != indices.end() && *next == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(m_entries[size_t(i)]));
    }
    m_entries = std::move(kept);
}
}
