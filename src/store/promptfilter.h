#pragma once

#include "model/prompt.h"
#include "store/searchindex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace lumarquill
{
// The library filter: favourites only, all selected tags present, and the query (trimmed, lower-cased) found
// in the lower-cased title + "\n" + content + "\n" + tags joined by ",". Remembers its last few answers for the
// same list, tags and favourites: a query asked again (deleting back while typing) is answered from memory, and
// a query that holds a remembered one looks only among that one's matches (a prompt that lacks "ab" lacks
// "abc"), each from where the shorter query was first found in it.
class PromptFilter
{
public:
    struct Criteria {
        QString query; // as typed; trimmed and lower-cased here
        QStringList tags;
        bool favoritesOnly = false;
    };

    // The prompts that pass, and where the query is first found in each one's searched text.
    struct Answer {
        QString query; // trimmed and lower-cased
        std::vector<qsizetype> matches; // positions in the list, ascending
        std::vector<qsizetype> places; // for each match; empty for an empty query, which is found at 0
        std::vector<SearchIndex::Following> following; // what follows the query there, for each match
    };

    // The positions in prompts of the prompts that pass, in list order. index holds the search text of the
    // same list; revision must change whenever the list changes.
    [[nodiscard]] const std::vector<qsizetype> &matches(const QList<Prompt> &prompts, const SearchIndex &index, quint64 revision,
                                                        const Criteria &criteria);
    // The last answer given by matches().
    [[nodiscard]] const Answer &lastAnswer() const { return m_answers.front(); }

    // Takes as its last answer what another filter (on a worker) found for the same list and revision.
    void adopt(quint64 revision, const Criteria &criteria, Answer answer);

    [[nodiscard]] static QString normalizedQuery(const QString &query);
    // Whether matches() looks at the index for these criteria: not when nothing is asked.
    [[nodiscard]] static bool needsIndex(const Criteria &criteria);

private:
    // Whether the remembered answers are for this list, tags and favourites.
    [[nodiscard]] bool sameBase(quint64 revision, const Criteria &criteria) const;
    void setBase(quint64 revision, const Criteria &criteria);
    // Makes the answer the last one, the oldest remembered being forgotten.
    void remember(Answer answer);

    quint64 m_revision = 0;
    QStringList m_tags;
    bool m_favoritesOnly = false;
    std::deque<Answer> m_answers; // the last answer first; empty before the first
};
}
