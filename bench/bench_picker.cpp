// The quick picker's search at 10k and 100k prompts: queries typed keystroke by keystroke (English words,
// pinyin in full and by initials, pinyin with English, letters in order, a typo, and deleting back), each
// keystroke searched as the picker's worker searches it (narrowing by the keystroke before), with the median and
// the slowest keystroke. Also the time to build the index.
#include "librarygenerator.h"

#include "picker/pickerindex.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

using namespace lumarquill;
using namespace lumarquill::picker;

namespace
{
// Some use, as after a few weeks: one prompt in fifty copied now and then.
UsageMap usageOf(const QList<Prompt> &prompts, const QDateTime &now)
{
    UsageMap usage;
    for (qsizetype i = 0; i < prompts.size(); i += 50)
        usage.insert(prompts[i].id(), {int(1 + i % 7), now.addDays(-(i % 90))});
    return usage;
}

const PickerIndex &indexOf(int count)
{
    static std::map<int, PickerIndex> indexes;
    auto found = indexes.find(count);
    if (found == indexes.end()) {
        const QList<Prompt> prompts = librarygenerator::generate(count);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        found = indexes.emplace(count, PickerIndex(prompts, usageOf(prompts, now), now)).first;
    }
    return found->second;
}

// Every prefix of each text, in order: what typing it shows the search.
QStringList keystrokes(const QStringList &texts)
{
    QStringList typed;
    for (const QString &text : texts) {
        for (qsizetype n = 1; n <= text.size(); ++n)
            typed.append(text.first(n));
    }
    return typed;
}

// The processor time of every thread of the process (the search uses several), in nanoseconds.
qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Wall-clock time per keystroke (what the person waits), and processor time per keystroke (what the search
// costs, less disturbed when other programs share the processor).
void typeQueries(benchmark::State &state, const QStringList &typed)
{
    const PickerIndex &index = indexOf(int(state.range(0)));
    std::vector<qint64> times;
    std::vector<qint64> cpuTimes;
    QElapsedTimer clock;
    for (auto _ : state) {
        SearchMemory memory;
        for (const QString &query : typed) {
            const qint64 cpuStart = processCpuNs();
            clock.start();
            const PickerResults results = index.search(query, PickerIndex::defaultLimit, {}, &memory);
            benchmark::DoNotOptimize(results.totalMatched);
            times.push_back(clock.nsecsElapsed());
            cpuTimes.push_back(processCpuNs() - cpuStart);
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    state.counters["median_keystroke_ms"] = double(times[times.size() / 2]) / 1e6;
    state.counters["slowest_keystroke_ms"] = double(times.back()) / 1e6;
    state.counters["median_keystroke_cpu_ms"] = double(cpuTimes[cpuTimes.size() / 2]) / 1e6;
    state.counters["slowest_keystroke_cpu_ms"] = double(cpuTimes.back()) / 1e6;
    state.SetItemsProcessed(qint64(times.size()));
}

void configure(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
}

static void BM_TypeEnglish(benchmark::State &state)
{
    typeQueries(state, keystrokes({u"translate"_qs, u"code review"_qs}));
}
BENCHMARK(BM_TypeEnglish)->Apply(configure);

static void BM_TypePinyinFull(benchmark::State &state)
{
    typeQueries(state, keystrokes({u"fanyi"_qs, u"zhongyao"_qs}));
}
BENCHMARK(BM_TypePinyinFull)->Apply(configure);

static void BM_TypePinyinInitials(benchmark::State &state)
{
    typeQueries(state, keystrokes({u"fy"_qs, u"fy prompt"_qs}));
}
BENCHMARK(BM_TypePinyinInitials)->Apply(configure);

static void BM_TypeFuzzy(benchmark::State &state)
{
    typeQueries(state, keystrokes({u"smrz"_qs, u"trnslt"_qs}));
}
BENCHMARK(BM_TypeFuzzy)->Apply(configure);

static void BM_TypeTypo(benchmark::State &state)
{
    typeQueries(state, keystrokes({u"tranlsate"_qs, u"sumarize"_qs}));
}
BENCHMARK(BM_TypeTypo)->Apply(configure);

// Deleting back letter by letter: nothing narrows.
static void BM_DeleteBack(benchmark::State &state)
{
    QStringList typed;
    const QString text = u"translate prompt"_qs;
    for (qsizetype n = text.size(); n >= 0; --n)
        typed.append(text.first(n));
    typeQueries(state, typed);
}
BENCHMARK(BM_DeleteBack)->Apply(configure);

static void BM_BuildIndex(benchmark::State &state)
{
    const QList<Prompt> prompts = librarygenerator::generate(int(state.range(0)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const UsageMap usage = usageOf(prompts, now);
    for (auto _ : state) {
        const PickerIndex index(prompts, usage, now);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_BuildIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
