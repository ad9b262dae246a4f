// Pasting an export of 10k and 100k prompts into the import dialog of the real executable and importing it, as
// a person does: the program is started offscreen in a throw-away home holding a generated prompt file, and
// once the library is shown it opens its import dialog itself, puts the same file's text on the clipboard,
// presses Ctrl+V in the field and then Import (LUMARQUILL_TRACE_PASTE). Reported, as medians of the runs: the
// time from the start of the process to the library loaded (the yardstick: the same file read at start), from
// the paste key to the window's next answer after a frame, the longest stall of the UI thread from the key to a
// second after that, from Import to the imported library on screen (its file saved), and the stall around it.
#include "benchhome.h"
#include "tracedprogram.h"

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

struct PasteFigures {
    double loadedS = 0;
    double answeredMs = 0;
    double pasteStallMs = 0;
    double importedMs = 0;
    double importStallMs = 0;
    double peakRssMb = 0;
    std::string failure;
};

// The number after prefix in line, or nothing when the line does not start with it.
std::optional<double> after(const std::string &line, const std::string &prefix)
{
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    return std::atof(line.c_str() + prefix.size());
}

// Each step has two minutes: a window that stays frozen longer than that is reported as such.
PasteFigures pasteOnce(const BenchHome &home)
{
    PasteFigures figures;
    std::vector<std::string> environment = home.environment({ { "QT_QPA_PLATFORM", "offscreen" }, { "QT_QUICK_BACKEND", "software" } });
    environment.push_back("LUMARQUILL_TRACE_PASTE=" + home.promptFile.toStdString());
    TracedProgram program(environment);
    if (!program.failure().empty())
        return { .failure = program.failure() };
    struct Step {
        std::string prefix;
        double *figure;
        std::string failure;
    };
    const std::vector<Step> steps {
        { "startup: loaded ", nullptr, "the library was not loaded" },
        { "paste: answered in ", &figures.answeredMs, "the window did not answer the paste" },
        { "paste: longest UI stall ", &figures.pasteStallMs, "the window did not answer the paste" },
        { "paste: imported ", nullptr, "the import did not finish" },
        { "import: longest UI stall ", &figures.importStallMs, "the window did not answer after the import" },
    };
    for (const Step &step : steps) {
        const std::optional<std::string> line = program.nextLineStarting(step.prefix, Clock::now() + std::chrono::minutes(2));
        if (!line) {
            figures.failure = step.failure + " within two minutes";
            break;
        }
        if (step.figure) {
            *step.figure = after(*line, step.prefix).value_or(0);
        } else if (step.prefix == "startup: loaded ") {
            figures.loadedS = std::chrono::duration<double>(Clock::now() - program.startedAt()).count();
        } else {
            const std::size_t in = line->rfind(" in ");
            figures.importedMs = in == std::string::npos ? 0 : std::atof(line->c_str() + in + 4);
        }
    }
    figures.peakRssMb = program.stop();
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_PasteAndImport(benchmark::State &state)
{
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    std::vector<double> loadeds, answereds, pasteStalls, importeds, importStalls;
    double peak = 0;
    for (auto _ : state) {
        const PasteFigures figures = pasteOnce(home);
        if (!figures.failure.empty()) {
            state.SkipWithError(figures.failure.c_str());
            return;
        }
        state.SetIterationTime(figures.answeredMs / 1000.0);
        loadeds.push_back(figures.loadedS);
        answereds.push_back(figures.answeredMs);
        pasteStalls.push_back(figures.pasteStallMs);
        importeds.push_back(figures.importedMs);
        importStalls.push_back(figures.importStallMs);
        peak = std::max(peak, figures.peakRssMb);
    }
    state.counters["loaded_at_start_s"] = median(loadeds);
    state.counters["paste_answered_ms"] = median(answereds);
    state.counters["paste_stall_ms"] = median(pasteStalls);
    state.counters["import_s"] = median(importeds) / 1000.0;
    state.counters["import_stall_ms"] = median(importStalls);
    state.counters["import_per_load"] = median(importeds) / 1000.0 / median(loadeds);
    state.counters["peak_rss_mb"] = peak;
    state.counters["file_mb"] = double(home.fileBytes) / 1e6;
}
BENCHMARK(BM_PasteAndImport)->Arg(10'000)->Arg(100'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
