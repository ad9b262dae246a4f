#pragma once

#include "model/prompt.h"

#include <QList>
#include <QStringView>

#include <memory>
#include <vector>

namespace lumarquill
{
// What the library search looks at, for every prompt in list order: the lower-cased title, a line feed, the
// lower-cased content, a line feed and the lower-cased tags joined by ",", plus the favourite mark. The texts
// sit one after another in large blocks, so a search reads memory in order instead of chasing a pointer per
// prompt. Kept in step with the store's list by the store.
class SearchIndex
{
public:
    // blockUnits: the size of a block of text (tests use small ones to reach block ends and compaction).
    explicit SearchIndex(qsizetype blockUnits = qsizetype(8) * 1024 * 1024)
        : m_blockUnits(blockUnits)
    {
    }
    SearchIndex(SearchIndex &&) noexcept = default;
    SearchIndex &operator=(SearchIndex &&) noexcept = default;
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // The text the search rule looks at for one prompt.
    [[nodiscard]] static QString searchTextOf(const Prompt &prompt);

    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] QStringView text(qsizetype index) const { return {m_entries[size_t(index)].text, m_entries[size_t(index)].size}; }
    [[nodiscard]] bool favorite(qsizetype index) const { return m_entries[size_t(index)].favorite; }

    void append(const Prompt &prompt);
    void append(const QList<Prompt> &prompts);
    // Takes over every entry of other, after the present ones.
    void append(SearchIndex &&other);
    void replace(qsizetype index, const Prompt &prompt);
    void setFavorite(qsizetype index, bool favorite);
    // Removes the entries at the given positions (ascending).
    void remove(const std::vector<qsizetype> &indices);
    void clear();

private:
    struct Entry {
        const char16_t *text;
        qsizetype size;
        bool favorite;
    };
    struct Block {
        std::unique_ptr<char16_t[]> data;
        qsizetype used = 0;
        qsizetype capacity = 0;
    };

    [[nodiscard]] Entry write(const Prompt &prompt);
    char16_t *reserve(qsizetype units);
    void compactIfWasteful();

    qsizetype m_blockUnits;
    std::vector<Entry> m_entries;
    std::vector<Block> m_blocks;
    qsizetype m_deadUnits = 0; // text of replaced or removed entries still in the blocks
    qsizetype m_liveUnits = 0;
};
}
