// How fast a prompt chosen in the quick picker lands in the window that had the focus, with the paste on: the real
// executable on a private X server (Xvfb) in a throw-away home holding 1,000 generated prompts, and the end-to-end
// tests' small X client (xpastetarget) with the focus, printing each text a paste brings it. For each paste the
// picker is opened with the global shortcut (xdotool), and once it is quiet with its list drawn, Ctrl+Enter (the
// prompt as it is: no placeholder fields first, as generated prompts often have placeholders) is pressed through
// XTest from here; the time runs from the Enter's press to the client's line with the pasted text: the
// copy, the picker hidden, the focus given back, the paste keys pressed, and the client asking for the clipboard
// and receiving it. Between pastes the clipboard's put-back, once the client has read the prompt, is left to
// happen. Skipped when Xvfb or xdotool is missing (scripts/install-deps installs them).
#include "benchhome.h"
#include "tracedprogram.h"
#include "windowwatch.h"
#include "xvfbdisplay.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int pastesPerRun = 10;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The client's next line starting with prefix, or nothing at the deadline.
std::optional<QByteArray> lineStarting(QProcess &client, const QByteArray &prefix, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        while (client.canReadLine()) {
            const QByteArray line = client.readLine();
            if (line.startsWith(prefix))
                return line;
        }
        client.waitForReadyRead(5);
    }
    return std::nullopt;
}

struct RunFigures {
    std::vector<double> pastesMs = {};
    std::string failure;
};

RunFigures runOnce(const BenchHome &home, const std::string &displayName)
{
    const std::vector<std::string> environment = home.environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", displayName}});
    QProcess client;
    QProcessEnvironment clientEnvironment = QProcessEnvironment::systemEnvironment();
    clientEnvironment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(displayName));
    client.setProcessEnvironment(clientEnvironment);
    client.start(QStringLiteral(LUMARQUILL_PASTE_TARGET), {QStringLiteral("editor"), QStringLiteral("Editor"), QStringLiteral("earlier")});
    if (!client.waitForStarted() || !lineStarting(client, "ready ", Clock::now() + 20s))
        return {.failure = "the X client did not start"};
    TracedProgram program(environment);
    if (!program.failure().empty())
        return {.failure = program.failure()};
    if (!program.nextLineStarting("startup: longest UI stall ", Clock::now() + 2min))
        return {.failure = "the program did not report its loaded library within two minutes"};
    WindowWatch watch(displayName);
    Display *display = XOpenDisplay(displayName.c_str());
    if (!watch.connected() || !display)
        return {.failure = "cannot connect to the X server"};
    const KeyCode enter = XKeysymToKeycode(display, XK_Return);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);

    RunFigures figures;
    std::optional<std::uint32_t> picker;
    for (int i = 0; i < pastesPerRun && figures.failure.empty(); ++i) {
        waitUntilQuiet(program.pid(), Clock::now() + 60s);
        finishTool(startTool(environment, {"xdotool", "key", "ctrl+alt+p"}));
        const auto mapped = watch.waitFor(true, picker, Clock::now() + 20s);
        if (!mapped) {
            figures.failure = "the picker did not come up on the shortcut";
            break;
        }
        picker = mapped->first;
        // The list is in and drawn before Enter: the paste is timed, not the search.
        waitUntilQuiet(program.pid(), Clock::now() + 60s);
        client.readAll();
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XFlush(display);
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(display, enter, True, CurrentTime);
        XTestFakeKeyEvent(display, enter, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
        XFlush(display);
        if (!lineStarting(client, "pasted ", pressed + 10s)) {
            figures.failure = "nothing was pasted into the X client within 10 seconds";
            break;
        }
        figures.pastesMs.push_back(msBetween(pressed, Clock::now()));
        // The clipboard gets its earlier content back once the client has read the prompt, which it just did; the
        // next paste starts once the program is quiet again.
    }
    XCloseDisplay(display);
    program.stop();
    client.kill();
    client.waitForFinished(5000);
    return figures;
}

void BM_PasteIntoPreviousWindow(benchmark::State &state)
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            state.SkipWithError("needs Xvfb and xdotool (scripts/install-deps installs them)");
            return;
        }
    }
    static XvfbDisplay server;
    static const std::string displayName = server.start().toStdString();
    if (displayName.empty()) {
        state.SkipWithError("could not start Xvfb");
        return;
    }
    BenchHome &home = benchHomeFor(int(state.range(0)));
    // The paste chosen, as the settings row saves it.
    QFile settings(home.root.filePath(QStringLiteral("config/Lumarquill/Lumarquill.conf")));
    if (!settings.open(QIODevice::Append) || settings.write("picker.pasteIntoPreviousWindow=true\n") <= 0) {
        state.SkipWithError("cannot write the settings");
        return;
    }
    settings.close();
    std::vector<double> all;
    for (auto _ : state) {
        const RunFigures run = runOnce(home, displayName);
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        all.insert(all.end(), run.pastesMs.begin(), run.pastesMs.end());
        state.SetIterationTime(median(run.pastesMs) / 1000.0);
    }
    state.counters["enter_to_pasted_ms"] = median(all);
    state.counters["enter_to_pasted_max_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

BENCHMARK(BM_PasteIntoPreviousWindow)->Arg(1'000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
