#pragma once

#include "model/prompt.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace lumarquill
{
// The orders the library page offers. AsAdded is the list's own order; every other order keeps the list's order
// among prompts it ranks alike.
enum class SortOrder { AsAdded, Newest, RecentlyEdited, Title, MostUsed };

namespace sortorder
{
// The name an order is saved under in the settings, and back; nothing for an unknown name.
[[nodiscard]] QString name(SortOrder order);
[[nodiscard]] std::optional<SortOrder> fromName(const QString &name);

// What an order needs besides the prompts: the language titles are collated for, and how often each prompt
// (by id) was copied from the picker.
struct Context {
    bool chinese = false;
    QHash<QString, int> useCounts;
};

// A title as it is collated for Chinese: each Han character spelled by its main pinyin reading (lower case, a
// space after it), everything else as it is.
[[nodiscard]] QString pinyinSpelling(QStringView title);
// The positions of the prompts in that order. Pure; runs on any thread.
[[nodiscard]] std::vector<qsizetype> sortedPositions(const QList<Prompt> &prompts, SortOrder order, const Context &context);
}

// The library's sort order and its ranking of the list, made once per change of the list or the order: at once
// for a small list, on a worker for a large one, while the page goes on showing the ranking made before (when it
// still fits the list) and is told (ready) once the new one is there.
class PromptOrder : public QObject
{
    Q_OBJECT

public:
    // Below this many prompts ranking is quicker than handing it to a worker.
    static constexpr qsizetype workerFrom = 4096;

    explicit PromptOrder(QObject *parent = nullptr);
    ~PromptOrder() override;

    [[nodiscard]] SortOrder order() const { return m_order; }
    void setOrder(SortOrder order);
    void setContext(sortorder::Context context);
    [[nodiscard]] bool chinese() const { return m_context.chinese; }
    [[nodiscard]] const QHash<QString, int> &useCounts() const { return m_context.useCounts; }

    // Ranks the list (of revision) for the present order unless that is done: at once for a small list (true),
    // else on a worker (false; ready() follows).
    bool prepare(const QList<Prompt> &prompts, quint64 revision);
    // The matches (ascending positions in prompts, of revision) in the present order. Starts ranking the list
    // when its ranking is out of date; until it is done, a ranking of a list as long is used, else list order.
    [[nodiscard]] const std::vector<qsizetype> &arrange(
        const QList<Prompt> &prompts, quint64 revision, const std::vector<qsizetype> &matches);

Q_SIGNALS:
    // A ranking made on a worker is in place: what arrange() gives has changed.
    void ready();

private:
    struct Ranking {
        quint64 revision = 0;
        quint64 generation = 0; // of the order and context it was made for
        std::vector<qsizetype> positions; // in order
        std::vector<qsizetype> ranks; // for each position, its place in positions
        // For a ranking made on a worker: each id's place, which orders a list changed since as nearly as it can.
        QHash<QString, qsizetype> rankOfId;
    };
    [[nodiscard]] static Ranking rank(const QList<Prompt> &prompts, SortOrder order, const sortorder::Context &context);
    void start(const QList<Prompt> &prompts, quint64 revision);
    void finished();
    void arrangeByIds(const QList<Prompt> &prompts, const std::vector<qsizetype> &matches);

    SortOrder m_order = SortOrder::AsAdded;
    sortorder::Context m_context;
    quint64 m_generation = 0;
    std::optional<Ranking> m_ranking;
    // The list asked for last while a ranking ran; ranked once that one is done.
    std::optional<std::pair<QList<Prompt>, quint64>> m_waiting;
    QFuture<Ranking> m_work;
    QFutureWatcher<Ranking> m_watcher;
    bool m_working = false;
    // The last arrangement, of these matches by that ranking.
    std::vector<qsizetype> m_arrangedMatches;
    quint64 m_arrangedRevision = 0;
    quint64 m_arrangedSerial = 0;
    quint64 m_rankingSerial = 0; // moves on whenever m_ranking is replaced
    std::vector<qsizetype> m_arranged;
};
}
