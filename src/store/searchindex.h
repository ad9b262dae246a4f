#pragma once

#include "model/prompt.h"
#include "model/substringfinder.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace lumarquill
{
// What the library search looks at, for every prompt in list order: its title, content and tags joined by ",",
// and its favourite mark. A part whose only letters with case are ASCII is the prompt's own text, shared, and is
// searched with ASCII capitals folded; any other part is held lower-cased. So the index costs a few pointers per
// prompt instead of a second copy of the library. Kept in step with the store's list by the store.
class SearchIndex
{
public:
    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] bool favorite(qsizetype index) const { return m_entries[size_t(index)].favorite; }

    // A query as the search rule takes it (trimmed and lower-cased), ready to be looked for in many prompts. The
    // query's text must outlive it.
    class Needle
    {
    public:
        explicit Needle(QStringView loweredQuery)
            : m_finder(loweredQuery, SubstringFinder::Case::FoldAscii)
            , m_acrossParts(loweredQuery.contains(u'\n'))
        {
        }

        // Whether the needle can only be found across title, content and tags.
        [[nodiscard]] bool acrossParts() const { return m_acrossParts; }

    private:
        friend class SearchIndex;
        SubstringFinder m_finder;
        bool m_acrossParts; // a line feed can only be found across title, content and tags
    };

    // Where the needle first occurs, at or after from, in the lower-cased title + "\n" + content + "\n" + tags
    // joined by "," of that prompt, counted in that text's UTF-16 units; -1 when nowhere.
    [[nodiscard]] qsizetype find(qsizetype index, const Needle &needle, qsizetype from = 0) const;
    [[nodiscard]] bool contains(qsizetype index, const Needle &needle) const { return find(index, needle) >= 0; }

    // A few characters of that prompt's searched text from a place on, as the search compares them (ASCII
    // capitals as small letters), up to the end of the part the place is in: a query found at a place can then
    // be told whether it still is when letters are typed after it, without a look at the prompt.
    struct Following {
        static constexpr int capacity = 7;
        char16_t units[capacity];
        quint16 count = 0;
    };
    [[nodiscard]] Following following(qsizetype index, qsizetype place) const;
    // Ask for what a search will soon read of that prompt: a search runs through many prompts whose entries and
    // texts lie apart in memory, and waiting for each in turn would cost more than reading them. First the
    // entry, some prompts ahead; then, once the entry has come, the text where the search will start.
    void prefetchEntry(qsizetype index) const { __builtin_prefetch(&m_entries[size_t(index)]); }
    void prefetchText(qsizetype index, qsizetype from) const
    {
        if (const PartAt at = partAt(m_entries[size_t(index)], from); at.part)
            __builtin_prefetch(at.part->constData() + (from - at.start));
    }

    void append(const Prompt &prompt);
    void append(const QList<Prompt> &prompts);
    // Takes over every entry of other, after the present ones.
    void append(SearchIndex &&other);
    void replace(qsizetype index, const Prompt &prompt);
    // A new entry at index (at most size()); the entries from there on move one place on.
    void insert(qsizetype index, const Prompt &prompt);
    void setFavorite(qsizetype index, bool favorite);
    // Removes the entries at the given positions (ascending).
    void remove(const std::vector<qsizetype> &indices);
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        QString title;
        QString content;
        QString tags;
        bool favorite = false;

        [[nodiscard]] std::array<const QString *, 3> parts() const { return {&title, &content, &tags}; }
    };
    // The part of an entry's searched text that a place lies in (a part's end, where its line feed stands,
    // counts as in it), its number in parts() and where it starts; no part past the end of the tags.
    struct PartAt {
        const QString *part = nullptr;
        int number = 3;
        qsizetype start = 0;
    };
    [[nodiscard]] static PartAt partAt(const Entry &entry, qsizetype place)
    {
        qsizetype start = 0;
        int number = 0;
        for (const QString *part : entry.parts()) {
            if (place <= start + part->size())
                return {part, number, start};
            start += part->size() + 1;
            ++number;
        }
        return {};
    }

    [[nodiscard]] static Entry entryOf(const Prompt &prompt);

    std::vector<Entry> m_entries;
};
}
