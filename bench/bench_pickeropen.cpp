// How fast the quick picker opens on the global shortcut, as a person meets it: the real executable runs on a
// private X server (Xvfb, the xcb platform: the shortcut is an X key grab) in a throw-away home holding a generated
// library of 10k or 100k prompts. Once the library is loaded and the program is quiet, the shortcut (Ctrl+Alt+P,
// the default) is pressed from outside with `xdotool key`, the picker is seen coming up, Escape hides it again,
// and so on for each opening.
//
// Two times per opening: in the program (its "picker: opened in" trace line, from the key press reaching it to
// the picker's first frame) and from outside (from just before xdotool is started, its own start included, to the
// picker's window being mapped, as this benchmark hears it from the X server). The first opening of a run makes
// the picker's window and its renderer and starts its index, so it is reported apart from the later ones: a
// median and the slowest of each. Each run is a new process; between openings the program is left to go quiet.
// Skipped when Xvfb or xdotool is missing (scripts/install-deps installs them).
//
// BM_PickerCommand times `lumarquill --picker` as a desktop's own shortcut runs it while Lumarquill runs: from
// just before the command is started to the picker's window being mapped (`command_mapped_ms`), to the program's
// line after the picker's first frame (`command_frame_ms`) and to the command's end, once the running program
// said the picker is open (`command_exit_ms`); the first opening apart, as above. BM_PickerCommandCold starts
// `lumarquill --picker` with nothing running, a new process each time in the same home, and times it to the
// picker's window being mapped (`cold_mapped_ms`) and to its first frame (`cold_frame_ms`), on two processors
// (as `taskset -c 0,1` starts it) and on all of this machine's: its second argument, 0 for all.
#include "benchhome.h"
#include "tracedprogram.h"
#include "windowwatch.h"
#include "xvfbdisplay.h"

#include <QStandardPaths>
#include <QString>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int openingsPerRun = 10;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The X server shared by every run of this program; empty when it could not be started.
QString display()
{
    static XvfbDisplay server;
    static const QString name = server.start();
    return name;
}

struct Opening {
    double inProgramMs = 0;
    double wallMs = 0; // to the window being mapped
    double wallFrameMs = 0; // to the program's line after its first frame
};

struct RunFigures {
    std::vector<Opening> openings = {};
    std::string failure;
};

// Presses Escape until the picker's window is unmapped (the first press may come before the window has the
// keyboard focus).
bool hide(WindowWatch &watch, const std::vector<std::string> &environment, std::uint32_t picker)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t xdotool = startTool(environment, {"xdotool", "key", "Escape"});
        const bool gone = watch.waitFor(false, picker, Clock::now() + 3s).has_value();
        finishTool(xdotool);
        if (gone)
            return true;
    }
    return false;
}

RunFigures runOnce(const BenchHome &home, const std::string &displayName)
{
    const std::vector<std::string> environment = home.environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", displayName}});
    TracedProgram program(environment);
    if (!program.failure().empty())
        return {.failure = program.failure()};
    // The stall line comes a second after the library is in: by then the shortcut is bound and the window shown.
    if (!program.nextLineStarting("startup: longest UI stall ", Clock::now() + 2min))
        return {.failure = "the program did not report its loaded library within two minutes"};
    WindowWatch watch(displayName);
    if (!watch.connected())
        return {.failure = "cannot connect to the X server"};

    RunFigures figures;
    std::optional<std::uint32_t> picker;
    for (int i = 0; i < openingsPerRun; ++i) {
        waitUntilQuiet(program.pid(), Clock::now() + 60s);
        const Clock::time_point pressed = Clock::now();
        const pid_t xdotool = startTool(environment, {"xdotool", "key", "ctrl+alt+p"});
        // Nothing else maps a window on the shortcut; after the first opening it must be the same window.
        const auto mapped = watch.waitFor(true, picker, pressed + 20s);
        const std::optional<std::string> line = program.nextLineStarting("picker: opened in ", pressed + 20s);
        const Clock::time_point lineAt = Clock::now();
        finishTool(xdotool);
        if (!mapped || !line)
            return {.failure = "the picker did not come up on the shortcut within 20 seconds"};
        picker = mapped->first;
        figures.openings.push_back({.inProgramMs = std::atof(line->c_str() + sizeof("picker: opened in ") - 1),
                                    .wallMs = msBetween(pressed, mapped->second),
                                    .wallFrameMs = msBetween(pressed, lineAt)});
        if (!hide(watch, environment, *picker))
            return {.failure = "Escape did not hide the picker"};
    }
    program.stop();
    return figures;
}

struct CommandOpening {
    double mappedMs = 0;
    double frameMs = 0;
    double exitMs = 0;
};

struct CommandFigures {
    std::vector<CommandOpening> openings = {};
    std::string failure;
};

// `lumarquill --picker` against the running program, openingsPerRun times, Escape in between.
CommandFigures commandRunOnce(const BenchHome &home, const std::string &displayName)
{
    const std::vector<std::string> environment = home.environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", displayName}});
    TracedProgram program(environment);
    if (!program.failure().empty())
        return {.failure = program.failure()};
    if (!program.nextLineStarting("startup: longest UI stall ", Clock::now() + 2min))
        return {.failure = "the program did not report its loaded library within two minutes"};
    WindowWatch watch(displayName);
    if (!watch.connected())
        return {.failure = "cannot connect to the X server"};

    CommandFigures figures;
    std::optional<std::uint32_t> picker;
    for (int i = 0; i < openingsPerRun; ++i) {
        waitUntilQuiet(program.pid(), Clock::now() + 60s);
        const Clock::time_point started = Clock::now();
        const pid_t command = startTool(environment, {lumarquillExecutable(), "--picker"});
        const auto mapped = watch.waitFor(true, picker, started + 20s);
        const std::optional<std::string> line = program.nextLineStarting("picker: opened in ", started + 20s);
        const Clock::time_point lineAt = Clock::now();
        const bool answered = finishTool(command);
        const Clock::time_point endedAt = Clock::now();
        if (!mapped || !line)
            return {.failure = "the picker did not come up on the command within 20 seconds"};
        if (!answered)
            return {.failure = "lumarquill --picker did not end with 0"};
        picker = mapped->first;
        figures.openings.push_back(
            {.mappedMs = msBetween(started, mapped->second), .frameMs = msBetween(started, lineAt), .exitMs = msBetween(started, endedAt)});
        if (!hide(watch, environment, *picker))
            return {.failure = "Escape did not hide the picker"};
    }
    program.stop();
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double slowest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Skips the benchmark when Xvfb or xdotool is missing; the X server's name otherwise.
std::optional<std::string> displayOrSkip(benchmark::State &state)
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            state.SkipWithError("needs Xvfb and xdotool (scripts/install-deps installs them)");
            return std::nullopt;
        }
    }
    const std::string displayName = display().toStdString();
    if (displayName.empty()) {
        state.SkipWithError("could not start Xvfb");
        return std::nullopt;
    }
    return displayName;
}

void BM_OpenPicker(benchmark::State &state)
{
    const std::optional<std::string> found = displayOrSkip(state);
    if (!found)
        return;
    const std::string &displayName = *found;
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    std::vector<double> first, firstWall, firstWallFrame, later, laterWall, laterWallFrame;
    for (auto _ : state) {
        const RunFigures run = runOnce(home, displayName);
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        double laterSum = 0;
        for (size_t i = 0; i < run.openings.size(); ++i) {
            const Opening &opening = run.openings[i];
            (i == 0 ? first : later).push_back(opening.inProgramMs);
            (i == 0 ? firstWall : laterWall).push_back(opening.wallMs);
            (i == 0 ? firstWallFrame : laterWallFrame).push_back(opening.wallFrameMs);
            laterSum += i == 0 ? 0 : opening.inProgramMs;
        }
        state.SetIterationTime(laterSum / double(run.openings.size() - 1) / 1000.0);
    }
    state.counters["first_open_ms"] = median(first);
    state.counters["first_open_max_ms"] = slowest(first);
    state.counters["first_wall_ms"] = median(firstWall);
    state.counters["first_wall_max_ms"] = slowest(firstWall);
    state.counters["first_wall_frame_ms"] = median(firstWallFrame);
    state.counters["open_ms"] = median(later);
    state.counters["open_max_ms"] = slowest(later);
    state.counters["open_wall_ms"] = median(laterWall);
    state.counters["open_wall_max_ms"] = slowest(laterWall);
    state.counters["open_wall_frame_ms"] = median(laterWallFrame);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}
void BM_PickerCommand(benchmark::State &state)
{
    const std::optional<std::string> displayName = displayOrSkip(state);
    if (!displayName)
        return;
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    std::vector<double> firstFrame, firstExit, mapped, frame, exit;
    for (auto _ : state) {
        const CommandFigures run = commandRunOnce(home, *displayName);
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        double frameSum = 0;
        for (size_t i = 0; i < run.openings.size(); ++i) {
            const CommandOpening &opening = run.openings[i];
            if (i == 0) {
                firstFrame.push_back(opening.frameMs);
                firstExit.push_back(opening.exitMs);
                continue;
            }
            mapped.push_back(opening.mappedMs);
            frame.push_back(opening.frameMs);
            exit.push_back(opening.exitMs);
            frameSum += opening.frameMs;
        }
        state.SetIterationTime(frameSum / double(run.openings.size() - 1) / 1000.0);
    }
    state.counters["first_command_frame_ms"] = median(firstFrame);
    state.counters["first_command_exit_ms"] = median(firstExit);
    state.counters["command_mapped_ms"] = median(mapped);
    state.counters["command_frame_ms"] = median(frame);
    state.counters["command_frame_max_ms"] = slowest(frame);
    state.counters["command_exit_ms"] = median(exit);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

// `lumarquill --picker` with nothing running: the program starts with the picker alone.
void BM_PickerCommandCold(benchmark::State &state)
{
    const std::optional<std::string> displayName = displayOrSkip(state);
    if (!displayName)
        return;
    const BenchHome &home = benchHomeFor(int(state.range(0)));
    const int cores = int(state.range(1));
    state.SetLabel(cores > 0 ? std::to_string(cores) + " cores" : "all cores");
    const std::vector<std::string> environment = home.environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", *displayName}});
    WindowWatch watch(*displayName);
    if (!watch.connected()) {
        state.SkipWithError("cannot connect to the X server");
        return;
    }
    std::vector<double> mapped, frame;
    for (auto _ : state) {
        TracedProgram program(environment, {"--picker"}, cores);
        if (!program.failure().empty()) {
            state.SkipWithError(program.failure().c_str());
            return;
        }
        const auto shown = watch.waitFor(true, std::nullopt, program.startedAt() + 60s);
        const std::optional<std::string> line = program.nextLineStarting("picker: opened in ", program.startedAt() + 60s);
        const Clock::time_point lineAt = Clock::now();
        if (!shown || !line) {
            state.SkipWithError("the picker did not come up within a minute");
            return;
        }
        mapped.push_back(msBetween(program.startedAt(), shown->second));
        frame.push_back(msBetween(program.startedAt(), lineAt));
        state.SetIterationTime(frame.back() / 1000.0);
        // Quiet before it ends, so the next start does not meet this one's saving and teardown.
        waitUntilQuiet(program.pid(), Clock::now() + 60s);
        program.stop();
        // The unmapped picker of the ended process is not the next one's.
        watch.waitFor(false, shown->first, Clock::now() + 5s);
    }
    state.counters["cold_mapped_ms"] = median(mapped);
    state.counters["cold_mapped_max_ms"] = slowest(mapped);
    state.counters["cold_frame_ms"] = median(frame);
    state.counters["cold_frame_max_ms"] = slowest(frame);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

BENCHMARK(BM_OpenPicker)->Arg(10'000)->Arg(100'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerCommand)->Arg(10'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerCommandCold)->ArgsProduct({{1'000}, {2, 0}})->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
