#pragma once

#include "picker/pickerindex.h"
#include "picker/pickerresults.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace lumarquill
{
class PromptStore;
}

namespace lumarquill::picker
{
class UsageStore;

// The picker's search, off the UI thread: setQuery hands the text to a worker thread of its own, which answers
// with resultsReady. Only the newest query counts: a query typed while an older one is still being searched
// abandons the older one, and results of an outdated query are never delivered. The index follows the store's
// library and the usage store's counts; after either changes, the current query is searched again and its
// results delivered once more under the same serial. The index is first built for the first query.
class PickerSearch : public QObject
{
    Q_OBJECT

public:
    // usage may be null (no ranking by use).
    PickerSearch(PromptStore *store, UsageStore *usage, QObject *parent = nullptr);
    ~PickerSearch() override;

    // Searches for the text; gives the serial that its resultsReady will carry.
    quint64 setQuery(const QString &query);
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] quint64 serial() const { return m_serial; }
    // How many hits are listed at most (PickerIndex::defaultLimit unless set); searches again.
    void setLimit(int limit);

Q_SIGNALS:
    void resultsReady(quint64 serial, const lumarquill::picker::PickerResults &results);

private:
    struct Job {
        quint64 serial = 0;
        QString query;
        int limit = PickerIndex::defaultLimit;
    };
    struct Rebuild {
        std::optional<QList<Prompt>> prompts; // absent: the prompts are the same, only the use changed
        UsageMap usage;
    };

    void libraryMaybeChanged();
    void usageChanged();
    void post(std::optional<Rebuild> rebuild);
    void run();
    [[nodiscard]] UsageMap usageNow() const;

    QPointer<PromptStore> m_store;
    QPointer<UsageStore> m_usage;
    QList<Prompt> m_prompts; // the library the index was last built from
    QString m_query;
    int m_limit = PickerIndex::defaultLimit;
    quint64 m_serial = 0;

    // Shared with the worker.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    std::optional<Rebuild> m_rebuild;
    bool m_wanted = false; // a query was asked for: from then on the index follows the library
    bool m_stop = false;
    std::atomic<quint64> m_newestSerial{0};
    std::thread m_worker;
};
}
