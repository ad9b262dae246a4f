#pragma once

#include "model/prompt.h"
#include "model/substringfinder.h"

#include <QList>
#include <QString>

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

    private:
        friend class SearchIndex;
        SubstringFinder m_finder;
        bool m_acrossParts; // a line feed can only be found across title, content and tags
    };

    // Whether the lower-cased title + "\n" + content + "\n" + tags joined by "," of that prompt holds the needle.
    [[nodiscard]] bool contains(qsizetype index, const Needle &needle) const;
    // Asks for the start of that prompt's texts ahead of a search that will soon look at it: they lie apart in
    // memory, and waiting for each in turn would cost more than reading them.
    void prefetch(qsizetype index) const
    {
        const Entry &entry = m_entries[size_t(index)];
        __builtin_prefetch(entry.title.constData());
        __builtin_prefetch(entry.content.constData());
        __builtin_prefetch(entry.tags.constData());
    }

    void append(const Prompt &prompt);
    void append(const QList<Prompt> &prompts);
    // Takes over every entry of other, after the present ones.
    void append(SearchIndex &&other);
    void replace(qsizetype index, const Prompt &prompt);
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
    };

    [[nodiscard]] static Entry entryOf(const Prompt &prompt);

    std::vector<Entry> m_entries;
};
}
