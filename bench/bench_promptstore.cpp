// The prompt store at 1k, 10k and 100k prompts: loading, saving, one keystroke of search, the tag list and the
// memory of a loaded library, with reading the file and checking its UTF-8 as the floor to compare against.
#include "librarygenerator.h"

#include "platform/allocator.h"
#include "platform/knownfolders.h"
#include "services/logservice.h"
#include "store/promptdocument.h"
#include "store/promptfile.h"
#include "store/promptstore.h"
#include "store/sortedtags.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

using namespace lumarquill;

namespace
{
class BenchFolders : public KnownFolders
{
public:
    explicit BenchFolders(QString support)
        : m_support(std::move(support))
    {
    }
    std::optional<QString> applicationSupport() const override { return m_support; }
    std::optional<QString> documents() const override { return std::nullopt; }
    std::optional<QString> downloads() const override { return std::nullopt; }
    std::optional<QString> temp() const override { return std::nullopt; }

private:
    QString m_support;
};

// A generated library written once per size to its own folder under the temporary folder, and kept there for
// later runs (the generator always makes the same library).
struct Library {
    QString support;
    QString file;
    qint64 bytes = 0;
};

const Library &library(int count)
{
    static std::map<int, Library> libraries;
    auto found = libraries.find(count);
    if (found != libraries.end())
        return found->second;
    Library lib;
    lib.support = QDir::tempPath() + QStringLiteral("/lumarquill-bench/%1").arg(count);
    lib.file = lib.support + QStringLiteral("/lumarquill/prompts.json");
    if (!QFileInfo::exists(lib.file)) {
        const QByteArray document = promptdocument::encode(librarygenerator::generate(count));
        if (promptfile::writeAtomically(lib.file, document))
            qFatal("cannot write the benchmark library");
    }
    lib.bytes = QFileInfo(lib.file).size();
    return libraries.emplace(count, lib).first->second;
}

LogService &quietLog()
{
    // Never initialised: entries are dropped, so the log file costs nothing here.
    static LogService log({[] { return QDateTime::currentDateTime(); }, [] { return std::optional<QString>(); }});
    return log;
}

std::unique_ptr<PromptStore> makeStore(BenchFolders &folders)
{
    PromptStore::Dependencies dependencies;
    dependencies.log = &quietLog();
    dependencies.folders = &folders;
    auto store = std::make_unique<PromptStore>(dependencies);
    // What the library page reads on every notification.
    PromptStore *raw = store.get();
    QObject::connect(raw, &PromptStore::changed, raw, [raw] {
        benchmark::DoNotOptimize(raw->filteredCount());
        benchmark::DoNotOptimize(raw->totalPages());
        benchmark::DoNotOptimize(raw->allTags().size());
        benchmark::DoNotOptimize(raw->pagePrompts().size());
    });
    return store;
}

// CPU time of the calling (UI) thread. While the UI thread waits for a worker it sleeps in its event loop, so
// this is the time the operation held the UI thread.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU time of the whole process (every thread): on a busy machine the wall clock also counts the time spent
// waiting for a core, this does not.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Throughput by CPU time, next to the wall-clock bytes_per_second.
void reportCpu(benchmark::State &state, double cpuMs, qint64 bytes)
{
    const double perIteration = cpuMs / double(state.iterations());
    state.counters["cpu_ms"] = perIteration;
    state.counters["cpu_MB/s"] = double(bytes) / 1e6 / (perIteration / 1e3);
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

void configure(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
}

// The floor: reading the file into memory and checking that it is UTF-8, nothing else.
static void BM_Floor_ReadAndValidateUtf8(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        QFile file(lib.file);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(simdjson::validate_utf8(bytes.constData(), size_t(bytes.size())));
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
    reportCpu(state, processCpuMs() - cpuBefore, lib.bytes);
}
BENCHMARK(BM_Floor_ReadAndValidateUtf8)->Apply(configure);

// File to records in the store: read, decode, apply, notify (with the page's reads), on a fresh store.
static void BM_Load(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    BenchFolders folders(lib.support);
    double uiMs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PromptStore> store = makeStore(folders);
        const double uiBefore = threadCpuMs();
        const double cpuBefore = processCpuMs();
        state.ResumeTiming();
        QCoro::waitFor(store->load());
        state.PauseTiming();
        uiMs += threadCpuMs() - uiBefore;
        cpuMs += processCpuMs() - cpuBefore;
        if (store->totalCount() != state.range(0))
            state.SkipWithError("the library did not load whole");
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
    reportCpu(state, cpuMs, lib.bytes);
    state.counters["ui_thread_ms"] = uiMs / double(state.iterations());
    state.counters["file_MB"] = double(lib.bytes) / 1e6;
}
BENCHMARK(BM_Load)->Apply(configure);

// The floor for saving: the same bytes written the same safe way (temporary file, flushed to disk, renamed).
static void BM_Floor_WriteFile(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    QFile file(lib.file);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString target = lib.support + QStringLiteral("/floor.json");
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        if (promptfile::writeAtomically(target, bytes))
            state.SkipWithError("cannot write");
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
    reportCpu(state, processCpuMs() - cpuBefore, lib.bytes);
}
BENCHMARK(BM_Floor_WriteFile)->Apply(configure);

// Records to the file on disk (encode, write, flush, replace), and the UI thread's share of one save.
static void BM_Save(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    BenchFolders folders(lib.support);
    std::unique_ptr<PromptStore> store = makeStore(folders);
    QCoro::waitFor(store->load());
    double uiMs = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        const double uiBefore = threadCpuMs();
        QCoro::waitFor(store->save());
        uiMs += threadCpuMs() - uiBefore;
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
    reportCpu(state, processCpuMs() - cpuBefore, lib.bytes);
    state.counters["ui_thread_ms"] = uiMs / double(state.iterations());
}
BENCHMARK(BM_Save)->Apply(configure);

// Whether the file is still the one last written, as before every save and after every watcher event: by its
// status alone (second argument 0), and with its content read and compared (1), as right after a write, when the
// file's time stamp cannot vouch for it yet.
static void BM_CheckFile(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    const Timestamp readingTime = Timestamp::now();
    FileFingerprint known = promptfile::read(lib.file, readingTime).fingerprint;
    known.verifiedNs = state.range(1) != 0 ? known.modifiedNs : known.modifiedNs + 10'000'000'000LL;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        if (promptfile::check(lib.file, known, readingTime).changed)
            state.SkipWithError("the file counts as changed");
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
    reportCpu(state, processCpuMs() - cpuBefore, lib.bytes);
}
BENCHMARK(BM_CheckFile)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding and encoding alone, in memory.
static void BM_DecodeInMemory(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    QFile file(lib.file);
    file.open(QIODevice::ReadOnly);
    const JsonText json(QByteArrayView(file.readAll()));
    const Timestamp now = Timestamp::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(promptdocument::decode(json, now, promptdocument::Mode::KeepReadPrompts).prompts.size());
    state.SetBytesProcessed(state.iterations() * lib.bytes);
}
BENCHMARK(BM_DecodeInMemory)->Apply(configure);

static void BM_EncodeInMemory(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    BenchFolders folders(lib.support);
    std::unique_ptr<PromptStore> store = makeStore(folders);
    QCoro::waitFor(store->load());
    for (auto _ : state)
        benchmark::DoNotOptimize(promptdocument::encode(store->prompts(), lib.bytes).size());
    state.SetBytesProcessed(state.iterations() * lib.bytes);
}
BENCHMARK(BM_EncodeInMemory)->Apply(configure);

namespace
{
// Runs the event loop for a second after a load, as the window does while a person looks at the first page:
// a large library's search index is made in that time.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sets the query and waits until the page shows its results: a large library is searched on a worker.
void search(PromptStore &store, const QString &query)
{
    store.setSearchQuery(query);
    while (store.isSearching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Keystrokes: each sets the query, then the page's list, the count and the number of pages are read once the
// page shows the query's results. Each round types into a freshly loaded store, which remembers no answers yet.
void typeQueries(benchmark::State &state, const QStringList &keystrokes)
{
    const Library &lib = library(int(state.range(0)));
    BenchFolders folders(lib.support);
    QElapsedTimer clock;
    std::vector<double> spentMs;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PromptStore> store = makeStore(folders);
        QCoro::waitFor(store->load());
        settle();
        state.ResumeTiming();
        for (const QString &query : keystrokes) {
            clock.start();
            search(*store, query);
            benchmark::DoNotOptimize(store->pagePrompts().size());
            benchmark::DoNotOptimize(store->filteredCount());
            benchmark::DoNotOptimize(store->totalPages());
            spentMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    double total = 0;
    for (const double spent : spentMs)
        total += spent;
    std::sort(spentMs.begin(), spentMs.end());
    state.counters["keystroke_ms"] = total / double(spentMs.size());
    state.counters["median_keystroke_ms"] = spentMs[spentMs.size() / 2];
    state.counters["slowest_keystroke_ms"] = spentMs.back();
}
}

// Typing words letter by letter, and deleting back (each letter narrows the one before).
static void BM_SearchTyping(benchmark::State &state)
{
    typeQueries(state, {QStringLiteral("t"), QStringLiteral("tr"), QStringLiteral("tra"), QStringLiteral("tran"), QStringLiteral("trans"),
                        QStringLiteral("transl"), QStringLiteral("transla"), QStringLiteral("translat"), QStringLiteral("translate"),
                        QStringLiteral("translat"), QStringLiteral("transla"), QString(), QStringLiteral("翻"), QStringLiteral("翻译"),
                        QStringLiteral("翻"), QString()});
}
BENCHMARK(BM_SearchTyping)->Apply(configure)->Iterations(5);

// The worst case: every keystroke a query unrelated to the last, so nothing narrows.
static void BM_SearchUnrelated(benchmark::State &state)
{
    typeQueries(state, {QStringLiteral("e"), QStringLiteral("翻"), QStringLiteral("Code"), QStringLiteral("写作"), QStringLiteral("zzqx"),
                        QStringLiteral("{topic}"), QStringLiteral("a"), QStringLiteral("python,")});
}
BENCHMARK(BM_SearchUnrelated)->Apply(configure)->Iterations(5);

// One fresh query at 100k, by kind of query: each asked of a freshly loaded store, which remembers no answers.
static void BM_SearchFreshQuery(benchmark::State &state)
{
    static const QStringList queries{QStringLiteral("e"), QStringLiteral("翻"), QStringLiteral("code"), QStringLiteral("写作"),
                                     QStringLiteral("zzqx"), QStringLiteral("{topic}"), QStringLiteral("python,"), QStringLiteral("translate")};
    const QString query = queries[state.range(0)];
    state.SetLabel(query.toStdString());
    const Library &lib = library(100000);
    BenchFolders folders(lib.support);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PromptStore> store = makeStore(folders);
        QCoro::waitFor(store->load());
        settle();
        state.ResumeTiming();
        search(*store, query);
        benchmark::DoNotOptimize(store->filteredCount());
        state.PauseTiming();
        state.counters["matches"] = store->filteredCount();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchFreshQuery)->DenseRange(0, 7)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tag list from scratch (the store computes it again only when tags may have changed).
static void BM_AllTags(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    BenchFolders folders(lib.support);
    std::unique_ptr<PromptStore> store = makeStore(folders);
    QCoro::waitFor(store->load());
    for (auto _ : state)
        benchmark::DoNotOptimize(sortedTags(store->prompts()).size());
}
BENCHMARK(BM_AllTags)->Apply(configure);

// Resident memory of a loaded library, against the size of its file.
static void BM_ResidentMemory(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    BenchFolders folders(lib.support);
    double libraryMb = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMegabytes();
        std::unique_ptr<PromptStore> store = makeStore(folders);
        QCoro::waitFor(store->load());
        benchmark::DoNotOptimize(store->allTags().size());
        malloc_trim(0);
        libraryMb = residentMegabytes() - before;
    }
    state.counters["library_MB"] = libraryMb;
    state.counters["file_MB"] = double(lib.bytes) / 1e6;
    state.counters["ratio"] = libraryMb / (double(lib.bytes) / 1e6);
}
BENCHMARK(BM_ResidentMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The allocator as the program itself sets it up, before any thread starts.
    lumarquill::allocator::tuneForLargeLibraries();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
