// The library history page's listing: 50 kept copies of a 100,000-prompt library. The folder is listed and
// every copy counted on workers; what matters to the person is that the window never waits, so besides the
// time until the list shows and until every count is in, the benchmark reports the longest the UI thread's
// event loop went without turning meanwhile.
#include "librarygenerator.h"
#include "libraryhistory.h"

#include "platform/knownfolders.h"
#include "store/promptdocument.h"
#include "store/promptfile.h"
#include "store/promptstore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

void BM_HistoryOfFiftyCopies(benchmark::State &state)
{
    const int prompts = int(state.range(0));
    constexpr int copies = 50;
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/lumarquill/history");
    QDir().mkpath(folder);
    const QByteArray bytes = promptdocument::encode(librarygenerator::generate(prompts));
    const QString first = folder + QStringLiteral("/prompts.before-import-2024-03-01T10-00-00.000Z.json");
    {
        QFile file(first);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the library");
            return;
        }
    }
    // Fifty names for the same bytes: each is read and counted as a copy of its own, without 50 times the disk.
    for (int i = 1; i < copies; ++i) {
        const QString name
            = folder + QStringLiteral("/prompts.before-import-2024-03-01T10-%1-00.000Z.json").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFile::link(first, name) && !QFile::copy(first, name)) {
            state.SkipWithError("cannot make the copies");
            return;
        }
    }
    BenchFolders folders(home.path());
    PromptStore store(PromptStore::Dependencies { .folders = &folders });

    double listedMs = 0;
    double countedMs = 0;
    qint64 longestStallUs = 0;
    for (auto _ : state) {
        LibraryHistory history(
            { .store = &store, .dialogs = nullptr, .notices = nullptr, .isChinese = {}, .openFolder = {}, .showPage = {} });
        // A timer that wants to run every millisecond: the gaps between its turns are how long the loop was held.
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
        history.refresh();
        while (history.isListing() || history.count() < copies)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        listedMs = double(clock.nsecsElapsed()) / 1e6;
        while (!history.allCounted())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        countedMs = double(clock.nsecsElapsed()) / 1e6;
        longestStallUs = std::max(longestStallUs, stall);
    }
    state.counters["listed_ms"] = listedMs;
    state.counters["all_counted_ms"] = countedMs;
    state.counters["longest_ui_stall_ms"] = double(longestStallUs) / 1000.0;
    state.counters["copy_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_HistoryOfFiftyCopies)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Restoring a kept copy replaces the library in one step on the UI thread (its records were read on a worker):
// how long that step holds the window for a large library. Merging one runs on a worker: the longest the window's
// event loop waits meanwhile.
void BM_RestoreAndMergeLargeCopy(benchmark::State &state)
{
    const int prompts = int(state.range(0));
    QTemporaryDir home;
    BenchFolders folders(home.path());
    PromptStore store(PromptStore::Dependencies { .folders = &folders });
    const QList<Prompt> current = librarygenerator::generate(prompts, 1);
    const QList<Prompt> kept = librarygenerator::generate(prompts, 2);
    store.restoreLibrary(current);
    double restoreMs = 0;
    double mergeMs = 0;
    qint64 longestStallUs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        store.restoreLibrary(kept);
        restoreMs = double(clock.nsecsElapsed()) / 1e6;

        qint64 lastTurn = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed() / 1000;
            longestStallUs = std::max(longestStallUs, now - lastTurn);
            lastTurn = now;
        });
        clock.restart();
        ticker.start();
        static_cast<void>(QCoro::waitFor(store.mergeIntoLibrary(current)));
        mergeMs = double(clock.nsecsElapsed()) / 1e6;
        ticker.stop();
        store.restoreLibrary(current);
    }
    state.counters["restore_ui_ms"] = restoreMs;
    state.counters["merge_and_save_ms"] = mergeMs;
    state.counters["merge_longest_ui_stall_ms"] = double(longestStallUs) / 1000.0;
}
BENCHMARK(BM_RestoreAndMergeLargeCopy)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
