// The real executable's start with a library of 1k, 10k and 100k prompts, as a person meets it: the program is
// started offscreen in a throw-away home holding a generated prompt file, and the benchmark takes the time from
// the start of the process to its first frame and to the library being loaded and shown, and the process's peak
// resident memory: medians of several starts after a first one, reported apart. `jq length` on the same file,
// when jq is installed, gives a yardstick of plain JSON reading on the same machine in the same run (ratio =
// loaded / jq). Each start runs once on two processors (as `taskset -c 0,1` starts it) and once on all of this
// machine's: the second argument is the number of processors, 0 for all. BM_RestingMemory leaves the window
// shown on a private X server for 12 seconds and takes its resident memory then, with no, 1k and 10k prompts.
// A further benchmark types a search into the shown library and takes the longest stall of the UI thread while
// the page follows it.
//
// The executable reports both moments on its console when LUMARQUILL_STARTUP_TRACE is set; it is stopped
// with SIGTERM once loaded. LUMARQUILL_BENCH_EXECUTABLE overrides the executable's path; with
// LUMARQUILL_BENCH_KEEP_HOMES=<folder> the homes are made below that folder and kept (for profiling by hand).
#include "benchhome.h"
#include "tracedprogram.h"
#include "xvfbdisplay.h"

#include <QStandardPaths>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct StartFigures {
    double firstFrame = 0; // seconds from the start of the process
    double loaded = 0;
    double peakRssMb = 0;
    double longestStallMs = -1;
    std::string failure;
};

// Starts the program offscreen, waits for its trace lines (at most a minute), stops it and collects its peak
// memory.
StartFigures startOnce(const BenchHome &home, int cores)
{
    StartFigures figures;
    TracedProgram program(home.environment({{"QT_QPA_PLATFORM", "offscreen"}, {"QT_QUICK_BACKEND", "software"}}), {}, cores);
    if (!program.failure().empty())
        return {.failure = program.failure()};
    const Clock::time_point start = program.startedAt();
    const Clock::time_point deadline = start + std::chrono::minutes(1);
    bool framed = false;
    bool loaded = false;
    bool stalled = false;
    while (!(framed && loaded && stalled)) {
        const std::optional<std::string> line = program.nextLine(deadline);
        if (!line)
            break;
        const double at = secondsSince(start);
        if (*line == "startup: first frame" && !framed) {
            framed = true;
            figures.firstFrame = at;
        } else if (line->rfind("startup: loaded ", 0) == 0 && !loaded) {
            loaded = true;
            figures.loaded = at;
        } else if (line->rfind("startup: longest UI stall ", 0) == 0 && !stalled) {
            stalled = true;
            figures.longestStallMs = std::atof(line->c_str() + sizeof("startup: longest UI stall ") - 1);
        }
    }
    figures.peakRssMb = program.stop();
    if (!(framed && loaded && stalled))
        figures.failure = "the program did not report its first frame, the loaded library and its longest stall within a minute";
    return figures;
}

// Wall time of `jq length <file>`, or nothing without jq.
std::optional<double> jqSeconds(const QString &file)
{
    static const bool haveJq = std::system("command -v jq >/dev/null 2>&1") == 0;
    if (!haveJq)
        return std::nullopt;
    const Clock::time_point start = Clock::now();
    const std::string command = "jq length '" + file.toStdString() + "' >/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return secondsSince(start);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Names the processors a run had in its label.
void labelCores(benchmark::State &state, int cores)
{
    state.SetLabel(cores > 0 ? std::to_string(cores) + " cores" : "all cores");
}

void reportLoad(benchmark::State &state)
{
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

// The private X server shared by the benchmarks that show the window there; empty when Xvfb is missing or
// could not start.
std::string xServer()
{
    static XvfbDisplay server;
    static const std::string name = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ? std::string() : server.start().toStdString();
    return name;
}

// The first start in a fresh home finds the system's caches of this program empty (its compiled interface,
// fontconfig's cache); it is reported on its own, and the timed starts are the later ones, as a person meets
// every start after the first.
void BM_StartExecutable(benchmark::State &state)
{
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    const int cores = int(state.range(1));
    labelCores(state, cores);
    const StartFigures cold = startOnce(home, cores);
    if (!cold.failure.empty()) {
        state.SkipWithError(cold.failure.c_str());
        return;
    }
    std::vector<double> firstFrames, loadeds, stalls, jqs;
    double peak = 0;
    for (auto _ : state) {
        const StartFigures figures = startOnce(home, cores);
        if (!figures.failure.empty()) {
            state.SkipWithError(figures.failure.c_str());
            return;
        }
        state.SetIterationTime(figures.loaded);
        firstFrames.push_back(figures.firstFrame);
        loadeds.push_back(figures.loaded);
        stalls.push_back(figures.longestStallMs);
        peak = std::max(peak, figures.peakRssMb);
    }
    // jq runs after the starts, as often: it takes several times the file's size in memory, and in a virtual
    // machine the memory it gives back makes the next process's first touches of fresh memory slower (a start
    // right after it loaded 30% slower and stalled two to four times as long), which no start of the program
    // meets in use.
    for (size_t run = 0; run < loadeds.size(); ++run) {
        if (const std::optional<double> seconds = jqSeconds(home.promptFile))
            jqs.push_back(*seconds);
    }
    state.counters["first_frame_s"] = median(firstFrames);
    state.counters["loaded_s"] = median(loadeds);
    state.counters["peak_rss_mb"] = peak;
    // The longest time that the UI thread was kept from its events after the first frame: the median and the
    // worst of the runs.
    state.counters["ui_stall_ms"] = median(stalls);
    state.counters["ui_stall_worst_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["cold_loaded_s"] = cold.loaded;
    state.counters["cold_ui_stall_ms"] = cold.longestStallMs;
    state.counters["file_mb"] = double(home.fileBytes) / 1e6;
    state.counters["rss_per_file"] = peak / (double(home.fileBytes) / (1024.0 * 1024.0));
    if (!jqs.empty()) {
        state.counters["jq_s"] = median(jqs);
        state.counters["loaded_per_jq"] = median(loadeds) / median(jqs);
    }
    reportLoad(state);
}
BENCHMARK(BM_StartExecutable)->ArgsProduct({{1'000, 10'000, 100'000}, {2, 0}})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The memory the program keeps while it rests: started on a private X server with the renderer it picks there,
// its window shown and nothing done, its resident memory 12 seconds after its start (by then the library is in,
// the search index made and the start's work done). The median of the runs after a first one.
void BM_RestingMemory(benchmark::State &state)
{
    const std::string displayName = xServer();
    if (displayName.empty()) {
        state.SkipWithError("needs Xvfb (scripts/install-deps installs it)");
        return;
    }
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    const int cores = int(state.range(1));
    labelCores(state, cores);
    const std::vector<std::string> environment = home.environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", displayName}});
    std::string failure;
    const auto restOnce = [&]() -> std::optional<double> {
        TracedProgram program(environment, {}, cores);
        if (!program.failure().empty()
            || !program.nextLineStarting("startup: longest UI stall ", program.startedAt() + std::chrono::minutes(1))) {
            failure = "the program did not show its library within a minute";
            return std::nullopt;
        }
        // The console is read on, so that the program never waits on a full pipe.
        const Clock::time_point rested = program.startedAt() + std::chrono::seconds(12);
        while (program.nextLine(rested)) { }
        // A program that ended before then has no memory left to count (none in its status): a crash is no figure.
        const double resident = program.residentMb();
        program.stop();
        if (resident <= 0) {
            failure = "the program ended before it had rested 12 seconds";
            return std::nullopt;
        }
        return resident;
    };
    if (!restOnce()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    std::vector<double> residents;
    for (auto _ : state) {
        const std::optional<double> resident = restOnce();
        if (!resident) {
            state.SkipWithError(failure.c_str());
            return;
        }
        residents.push_back(*resident);
        state.SetIterationTime(12.0);
    }
    state.counters["rest_rss_mb"] = median(residents);
    state.counters["rest_rss_max_mb"] = *std::max_element(residents.begin(), residents.end());
    state.counters["file_mb"] = double(home.fileBytes) / 1e6;
    reportLoad(state);
}
BENCHMARK(BM_RestingMemory)->ArgsProduct({{0, 1'000, 10'000}, {2, 0}})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Typing a search into the library once it is shown: the program types "translate prompt" into its search field
// itself (LUMARQUILL_TRACE_TYPING), a key every 150 ms, and reports the longest time its UI thread was kept from
// its events from the first key to a second after the last, while the page followed each keystroke. The second
// argument chooses where it shows: 0 offscreen with the software renderer, which draws on the UI thread as well;
// 1 on a private X server (Xvfb) with the renderer the program picks itself for an X server: the software
// renderer again, as Xvfb offers no direct rendering (OpenGL there would be drawn by the processor).
void BM_TypeSearch(benchmark::State &state)
{
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    std::vector<std::pair<std::string, std::string>> shownOn{{"QT_QPA_PLATFORM", "offscreen"}, {"QT_QUICK_BACKEND", "software"}};
    if (state.range(1) != 0) {
        const std::string name = xServer();
        if (name.empty()) {
            state.SkipWithError("needs Xvfb (scripts/install-deps installs it)");
            return;
        }
        shownOn = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", name}};
    }
    std::vector<double> stalls;
    for (auto _ : state) {
        std::vector<std::string> environment = home.environment(shownOn);
        environment.emplace_back("LUMARQUILL_TRACE_TYPING=translate prompt");
        TracedProgram program(environment);
        if (!program.failure().empty()) {
            state.SkipWithError(program.failure().c_str());
            return;
        }
        static const std::string prefix = "typing: longest UI stall ";
        const std::optional<std::string> line = program.nextLineStarting(prefix, program.startedAt() + std::chrono::minutes(1));
        program.stop();
        if (!line) {
            state.SkipWithError("the program did not report its typing within a minute");
            return;
        }
        stalls.push_back(std::atof(line->c_str() + prefix.size()));
        state.SetIterationTime(stalls.back() / 1000.0);
    }
    std::sort(stalls.begin(), stalls.end());
    state.counters["typing_stall_ms_median"] = stalls[stalls.size() / 2];
    state.counters["typing_stall_ms_worst"] = stalls.back();
}
BENCHMARK(BM_TypeSearch)->ArgsProduct({{10'000, 100'000}, {0, 1}})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
