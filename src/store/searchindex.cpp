#include "store/searchindex.h"

#include "model/searchcase.h"
#include "platform/hugepages.h"

#include <algorithm>
#include <cstring>

namespace lumarquill
{
namespace
{
// One part of a prompt's search text, lower-cased: either the source itself lowered on the way (ASCII and
// caseless text keeps its length), or a text lowered beforehand (anything else; the length may change).
struct LoweredPart {
    QStringView source;
    QString lowered;
    bool asciiOnly = false;

    explicit LoweredPart(QStringView text)
        : source(text)
    {
        if (canLowerAsciiOnly(text))
            asciiOnly = true;
        else
            lowered = text.toString().toLower();
    }

    [[nodiscard]] qsizetype size() const { return asciiOnly ? source.size() : lowered.size(); }

    char16_t *writeTo(char16_t *to) const
    {
        if (asciiOnly)
            return lowerAsciiInto(source, to);
        std::memcpy(to, lowered.constData(), size_t(lowered.size()) * sizeof(char16_t));
        return to + lowered.size();
    }
};
}

QString SearchIndex::searchTextOf(const Prompt &prompt)
{
    return lowerForSearch(prompt.title()) + u'\n' + lowerForSearch(prompt.content()) + u'\n' + lowerForSearch(prompt.tags().join(u','));
}

SearchIndex::Entry SearchIndex::write(const Prompt &prompt)
{
    const QString joinedTags = prompt.tags().size() == 1 ? prompt.tags().front() : prompt.tags().join(u',');
    const LoweredPart title(prompt.title());
    const LoweredPart content(prompt.content());
    const LoweredPart tags(joinedTags);
    const qsizetype size = title.size() + 1 + content.size() + 1 + tags.size();
    char16_t *begin = reserve(size);
    char16_t *to = title.writeTo(begin);
    *to++ = u'\n';
    to = content.writeTo(to);
    *to++ = u'\n';
    tags.writeTo(to);
    m_liveUnits += size;
    return {begin, size, prompt.favorite()};
}

char16_t *SearchIndex::reserve(qsizetype units)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < units) {
        Block block;
        block.capacity = std::max(m_blockUnits, units);
        block.data.reset(new char16_t[size_t(block.capacity)]);
        hugepages::preferFor(block.data.get(), block.capacity * qsizetype(sizeof(char16_t)));
        m_blocks.push_back(std::move(block));
    }
    Block &block = m_blocks.back();
    char16_t *place = block.data.get() + block.used;
    block.used += units;
    return place;
}

void SearchIndex::append(const Prompt &prompt)
{
    m_entries.push_back(write(prompt));
}

void SearchIndex::append(const QList<Prompt> &prompts)
{
    m_entries.reserve(m_entries.size() + size_t(prompts.size()));
    for (const Prompt &prompt : prompts)
        m_entries.push_back(write(prompt));
}

void SearchIndex::append(SearchIndex &&other)
{
    // The other index's blocks move over whole; the texts stay where they are.
    m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
    std::move(other.m_blocks.begin(), other.m_blocks.end(), std::back_inserter(m_blocks));
    m_liveUnits += other.m_liveUnits;
    m_deadUnits += other.m_deadUnits;
    other.clear();
}

void SearchIndex::replace(qsizetype index, const Prompt &prompt)
{
    Entry &entry = m_entries[size_t(index)];
    m_deadUnits += entry.size;
    m_liveUnits -= entry.size;
    entry = write(prompt);
    compactIfWasteful();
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
    auto next = indices.begin();
    for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i) {
        if (next != indices.end() && *next == i) {
            m_deadUnits += m_entries[size_t(i)].size;
            m_liveUnits -= m_entries[size_t(i)].size;
            ++next;
            continue;
        }
        kept.push_back(m_entries[size_t(i)]);
    }
    m_entries = std::move(kept);
    compactIfWasteful();
}

void SearchIndex::clear()
{
    m_entries.clear();
    m_blocks.clear();
    m_liveUnits = 0;
    m_deadUnits = 0;
}

void SearchIndex::compactIfWasteful()
{
    // Replaced and removed texts are left where they were; once they outweigh the live ones, the live texts
    // are copied together into fresh blocks.
    if (m_deadUnits < m_blockUnits || m_deadUnits < m_liveUnits)
        return;
    std::vector<Block> old = std::move(m_blocks);
    m_blocks.clear();
    for (Entry &entry : m_entries) {
        char16_t *place = reserve(entry.size);
        std::memcpy(place, entry.text, size_t(entry.size) * sizeof(char16_t));
        entry.text = place;
    }
    m_deadUnits = 0;
}
}
