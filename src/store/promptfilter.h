#pragma once

#include "model/prompt.h"
#include "store/searchindex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumarquill
{
// The library filter: favourites only, all selected tags present, and the query (trimmed, lower-cased) found
// in the lower-cased title + "\n" + content + "\n" + tags joined by ",". Remembers its last answer, and when
// the query grows by typing, looks only among the previous matches (a prompt that lacks "ab" lacks "abc").
class PromptFilter
{
public:
    struct Criteria {
        QString query; // as typed; trimmed and lower-cased here
        QStringList tags;
        bool favoritesOnly = false;
    };

    // The positions in prompts of the prompts that pass, in list order. index holds the search text of the
    // same list; revision must change whenever the list changes.
    [[nodiscard]] const std::vector<qsizetype> &matches(const QList<Prompt> &prompts, const SearchIndex &index, quint64 revision,
                                                        const Criteria &criteria);

    // Takes as its last answer what another filter (on a worker) found for the same list and revision.
    void adopt(quint64 revision, const Criteria &criteria, std::vector<qsizetype> matches);

    [[nodiscard]] static QString normalizedQuery(const QString &query);

private:
    bool m_valid = false;
    quint64 m_revision = 0;
    QString m_query;
    QStringList m_tags;
    bool m_favoritesOnly = false;
    std::vector<qsizetype> m_matches;
};
}
