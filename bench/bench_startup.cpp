// The real executable's start with a library of 10k and 100k prompts, as a person meets it: the program is
// started offscreen in a throw-away home holding a generated prompt file, and the benchmark takes the time from
// the start of the process to its first frame and to the library being loaded and shown, and the process's peak
// resident memory. `jq length` on the same file, when jq is installed, gives a yardstick of plain JSON reading
// on the same machine in the same run (ratio = loaded / jq).
//
// The executable reports both moments on its console when LUMARQUILL_STARTUP_TRACE is set; it is stopped
// with SIGTERM once loaded. LUMARQUILL_BENCH_EXECUTABLE overrides the executable's path; with
// LUMARQUILL_BENCH_KEEP_HOMES=<folder> the homes are made below that folder and kept (for profiling by hand).
#include "librarygenerator.h"

#include "store/promptdocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString keptHomes()
{
    return qEnvironmentVariable("LUMARQUILL_BENCH_KEEP_HOMES");
}

// A home with a generated library of count prompts in the prompt file's place.
struct Home {
    QTemporaryDir root;
    QString promptFile;
    qint64 fileBytes = 0;

    explicit Home(int count)
        : root(keptHomes().isEmpty() ? QDir::tempPath() + QStringLiteral("/lumarquill-bench-XXXXXX")
                                     : keptHomes() + QStringLiteral("/home-%1-XXXXXX").arg(count))
    {
        root.setAutoRemove(keptHomes().isEmpty());
        for (const char *folder : {"home/Documents", "config/Lumarquill", "data/lumarquill", "cache", "state", "runtime", "tmp"})
            QDir(root.path()).mkpath(QString::fromUtf8(folder));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The update check at start goes to a closed port on this machine, never to the network.
        QFile settings(root.filePath(QStringLiteral("config/Lumarquill/Lumarquill.conf")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[General]\nupdate.downloadAddress=https://127.0.0.1:9/Lumarquill-linux-v1.0.0.run\n");
        promptFile = root.filePath(QStringLiteral("data/lumarquill/prompts.json"));
        QFile file(promptFile);
        if (file.open(QIODevice::WriteOnly))
            fileBytes = file.write(lumarquill::promptdocument::encode(librarygenerator::generate(count)));
    }

    [[nodiscard]] std::vector<std::string> environment() const
    {
        std::vector<std::string> env;
        for (char **entry = environ; *entry; ++entry) {
            const std::string text(*entry);
            static const std::vector<std::string> replaced{"HOME=", "XDG_", "TMPDIR=", "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=",
                                                           "POSTHOG_", "DISABLE_POSTHOG=", "DISPLAY=", "WAYLAND_DISPLAY="};
            bool keep = true;
            for (const std::string &prefix : replaced)
                keep = keep && text.rfind(prefix, 0) != 0;
            if (keep)
                env.push_back(text);
        }
        const std::string base = root.path().toStdString();
        for (const auto &[name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"HOME", base + "/home"}, {"XDG_CONFIG_HOME", base + "/config"}, {"XDG_DATA_HOME", base + "/data"},
                 {"XDG_CACHE_HOME", base + "/cache"}, {"XDG_STATE_HOME", base + "/state"},
                 {"XDG_RUNTIME_DIR", base + "/runtime"}, {"TMPDIR", base + "/tmp"}, {"QT_QPA_PLATFORM", "offscreen"},
                 {"QT_QUICK_BACKEND", "software"}, {"DISABLE_POSTHOG", "1"}, {"LUMARQUILL_STARTUP_TRACE", "1"}})
            env.push_back(name + '=' + value);
        return env;
    }
};

Home &homeFor(int count)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home> &home = homes[count];
    if (!home)
        home = std::make_unique<Home>(count);
    return *home;
}

std::string executable()
{
    if (const char *path = std::getenv("LUMARQUILL_BENCH_EXECUTABLE"))
        return path;
    return LUMARQUILL_EXECUTABLE;
}

struct StartFigures {
    double firstFrame = 0; // seconds from the start of the process
    double loaded = 0;
    double peakRssMb = 0;
    double longestStallMs = -1;
    std::string failure;
};

// Starts the program, waits for its trace lines (at most a minute), stops it and collects its peak memory.
StartFigures startOnce(const Home &home)
{
    StartFigures figures;
    int out[2];
    if (pipe(out) != 0)
        return {.failure = "pipe failed"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::vector<std::string> env = home.environment();
    std::vector<char *> envp;
    for (const std::string &entry : env)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string program = executable();
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {.failure = "cannot start " + program};
    }

    std::string pending;
    bool framed = false;
    bool loaded = false;
    bool stalled = false;
    while (!(framed && loaded && stalled) && secondsSince(start) < 60) {
        pollfd poller{out[0], POLLIN, 0};
        if (poll(&poller, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        const double at = secondsSince(start);
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "startup: first frame" && !framed) {
                framed = true;
                figures.firstFrame = at;
            } else if (line.rfind("startup: loaded ", 0) == 0 && !loaded) {
                loaded = true;
                figures.loaded = at;
            } else if (line.rfind("startup: longest UI stall ", 0) == 0 && !stalled) {
                stalled = true;
                figures.longestStallMs = std::atof(line.c_str() + sizeof("startup: longest UI stall ") - 1);
            }
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(out[0]);
    figures.peakRssMb = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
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

void BM_StartExecutable(benchmark::State &state)
{
    const Home &home = homeFor(int(state.range(0)));
    double firstFrame = 0, loaded = 0, peak = 0, jq = 0, stall = 0;
    int jqRuns = 0;
    for (auto _ : state) {
        const StartFigures figures = startOnce(home);
        if (!figures.failure.empty()) {
            state.SkipWithError(figures.failure.c_str());
            return;
        }
        state.SetIterationTime(figures.loaded);
        firstFrame += figures.firstFrame;
        loaded += figures.loaded;
        peak = std::max(peak, figures.peakRssMb);
        stall = std::max(stall, figures.longestStallMs);
        if (const std::optional<double> seconds = jqSeconds(home.promptFile)) {
            jq += *seconds;
            ++jqRuns;
        }
    }
    const double runs = double(state.iterations());
    state.counters["first_frame_s"] = firstFrame / runs;
    state.counters["loaded_s"] = loaded / runs;
    state.counters["peak_rss_mb"] = peak;
    // The longest time, over the runs, that the UI thread was kept from its events after the first frame.
    state.counters["ui_stall_ms"] = stall;
    state.counters["file_mb"] = double(home.fileBytes) / 1e6;
    state.counters["rss_per_file"] = peak / (double(home.fileBytes) / (1024.0 * 1024.0));
    if (jqRuns > 0) {
        state.counters["jq_s"] = jq / jqRuns;
        state.counters["loaded_per_jq"] = (loaded / runs) / (jq / jqRuns);
    }
}
BENCHMARK(BM_StartExecutable)->Arg(10'000)->Arg(100'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
