#include "picker/pickersearch.h"

#include "picker/usagestore.h"
#include "store/promptstore.h"

#include <QMetaObject>

namespace lumarquill::picker
{
PickerSearch::PickerSearch(PromptStore *store, UsageStore *usage, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_usage(usage)
{
    qRegisterMetaType<lumarquill::picker::PickerResults>();
    if (m_store) {
        m_prompts = m_store->prompts();
        connect(m_store, &PromptStore::changed, this, &PickerSearch::libraryMaybeChanged);
    }
    if (m_usage)
        connect(m_usage, &UsageStore::changed, this, &PickerSearch::usageChanged);
    m_rebuild = Rebuild{m_prompts, usageNow()};
    m_worker = std::thread([this] { run(); });
}

PickerSearch::~PickerSearch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_newestSerial = 0; // abandons a running search
    }
    m_wake.notify_one();
    m_worker.join();
}

UsageMap PickerSearch::usageNow() const
{
    return m_usage ? m_usage->entries() : UsageMap();
}

quint64 PickerSearch::setQuery(const QString &query)
{
    m_query = query;
    m_serial += 1;
    m_newestSerial = m_serial;
    {
        const std::lock_guard lock(m_mutex);
        m_job = Job{m_serial, m_query, m_limit};
        m_wanted = true;
    }
    m_wake.notify_one();
    return m_serial;
}

void PickerSearch::setLimit(int limit)
{
    m_limit = std::max(limit, 0);
    if (m_serial > 0)
        setQuery(m_query);
}

void PickerSearch::libraryMaybeChanged()
{
    // The store notifies also for its page's search and filters; the library itself changed only when its
    // list is no longer the one taken last (a change to a shared list makes a new one).
    const QList<Prompt> &now = m_store->prompts();
    if (now.size() == m_prompts.size() && now.constData() == m_prompts.constData())
        return;
    m_prompts = now;
    if (m_usage && m_store->isLoaded())
        m_usage->setLibrary(m_prompts);
    post(Rebuild{m_prompts, usageNow()});
}

void PickerSearch::usageChanged()
{
    post(Rebuild{std::nullopt, usageNow()});
}

void PickerSearch::post(std::optional<Rebuild> rebuild)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_rebuild && !rebuild->prompts)
            m_rebuild->usage = std::move(rebuild->usage); // a waiting rebuild of the prompts takes the new use
        else
            m_rebuild = std::move(rebuild);
        if (m_serial > 0)
            m_job = Job{m_serial, m_query, m_limit};
    }
    m_wake.notify_one();
}

void PickerSearch::run()
{
    PickerIndex index;
    SearchMemory memory; // the last search's matches, which a query that grows narrows
    for (;;) {
        std::optional<Job> job;
        std::optional<Rebuild> rebuild;
        {
            std::unique_lock lock(m_mutex);
            // Until the first query the index is not built: a library of 100,000 prompts takes seconds of
            // processor time and a few hundred megabytes to index, which nobody who never opens the picker pays.
            m_wake.wait(lock, [this] { return m_stop || m_job || (m_rebuild && m_wanted); });
            if (m_stop)
                return;
            rebuild = std::exchange(m_rebuild, std::nullopt);
            job = std::exchange(m_job, std::nullopt);
        }
        if (rebuild) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Prompts that did not change keep what was prepared for them.
            index = rebuild->prompts ? PickerIndex(*rebuild->prompts, rebuild->usage, now, &index) : index.withUsage(rebuild->usage, now);
            memory = {};
        }
        if (!job)
            continue;
        const quint64 serial = job->serial;
        const auto outdated = [this, serial] { return m_newestSerial.load() != serial; };
        PickerResults results = index.search(job->query, job->limit, outdated, &memory);
        if (outdated())
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, serial, results = std::move(results)] {
                if (serial == m_serial)
                    Q_EMIT resultsReady(serial, results);
            },
            Qt::QueuedConnection);
    }
}
}
