// A change of the library page's order at 10k and 100k prompts, with the real store and its page model: the time
// until the page shows the new order, and, what the person feels, the longest the UI thread's event loop went
// without turning meanwhile (a timer that wants to run every millisecond; the gaps between its turns).
#include "librarygenerator.h"

#include "platform/knownfolders.h"
#include "store/promptorder.h"
#include "store/promptstore.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace lumarquill;

namespace
{
class BenchFolders : public KnownFolders
{
public:
    explicit BenchFolders(QString support) : m_support(std::move(support)) { }
    std::optional<QString> applicationSupport() const override { return m_support; }
    std::optional<QString> documents() const override { return std::nullopt; }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return std::nullopt; }

private:
    QString m_support;
};

// Args: prompts, the order asked for, whether titles are collated for Chinese.
void BM_ChangeOfOrder(benchmark::State &state)
{
    const int prompts = int(state.range(0));
    const auto order = SortOrder(state.range(1));
    const bool chinese = state.range(2) != 0;
    state.SetLabel(sortorder::name(order).toStdString() + (chinese ? " zh" : " en"));
    QTemporaryDir home;
    BenchFolders folders(home.path());
    PromptStore store(PromptStore::Dependencies { .folders = &folders });
    const QList<Prompt> library = librarygenerator::generate(prompts);
    store.restoreLibrary(library);
    // One prompt in three was copied from the picker, up to 40 times.
    sortorder::Context context { .chinese = chinese, .useCounts = {} };
    for (qsizetype i = 0; i < library.size(); i += 3)
        context.useCounts.insert(library[i].id(), int((i * 7919) % 41));
    store.setSortContext(context);

    double shownMs = 0;
    qint64 longestStallUs = 0;
    qint64 longestStepUs = 0;
    for (auto _ : state) {
        // From the list's own order each time, so every change ranks afresh.
        store.setSortOrder(SortOrder::AsAdded);
        QCoreApplication::processEvents();
        int notified = 0;
        const QMetaObject::Connection counting = QObject::connect(&store, &PromptStore::changed, [&notified] { ++notified; });
        QElapsedTimer clock;
        clock.start();
        qint64 lastTurn = 0;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed() / 1000;
            stall = std::max(stall, now - lastTurn);
            lastTurn = now;
        });
        ticker.start();
        // The person's choice: what the sort control calls, and what it holds the window for by itself.
        store.setSortOrder(order);
        const qint64 step = clock.nsecsElapsed() / 1000;
        // A large library's page changes once the worker's ranking is in.
        while (notified < 1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        shownMs = double(clock.nsecsElapsed()) / 1e6;
        ticker.stop();
        QObject::disconnect(counting);
        longestStallUs = std::max({ longestStallUs, stall, step });
        longestStepUs = std::max(longestStepUs, step);
        benchmark::DoNotOptimize(store.pageModel()->rowCount());
    }
    state.counters["page_shown_ms"] = shownMs;
    state.counters["choice_ui_ms"] = double(longestStepUs) / 1000.0;
    state.counters["longest_ui_stall_ms"] = double(longestStallUs) / 1000.0;
}

void orders(benchmark::internal::Benchmark *benchmark)
{
    for (const int prompts : { 10000, 100000 }) {
        benchmark->Args({ prompts, int(SortOrder::Newest), 0 });
        benchmark->Args({ prompts, int(SortOrder::RecentlyEdited), 0 });
        benchmark->Args({ prompts, int(SortOrder::Title), 0 });
        benchmark->Args({ prompts, int(SortOrder::Title), 1 });
        benchmark->Args({ prompts, int(SortOrder::MostUsed), 0 });
    }
}
BENCHMARK(BM_ChangeOfOrder)->Apply(orders)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
