#include "tracedprogram.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string lumarquillExecutable()
{
    if (const char *path = std::getenv("LUMARQUILL_BENCH_EXECUTABLE"))
        return path;
    return LUMARQUILL_EXECUTABLE;
}

namespace
{
std::vector<char *> pointersTo(const std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (const std::string &text : texts)
        pointers.push_back(const_cast<char *>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Narrows this process to its first `cores` processors until the end of its life, so that a program started
// meanwhile inherits the narrower set from its first instruction on (its threads and its own count of processors).
class NarrowedProcessors
{
public:
    explicit NarrowedProcessors(int cores)
    {
        if (cores <= 0 || sched_getaffinity(0, sizeof m_saved, &m_saved) != 0)
            return;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &narrowed);
                ++taken;
            }
        }
        m_narrowed = sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
    }
    NarrowedProcessors(const NarrowedProcessors &) = delete;
    NarrowedProcessors &operator=(const NarrowedProcessors &) = delete;
    ~NarrowedProcessors()
    {
        if (m_narrowed)
            sched_setaffinity(0, sizeof m_saved, &m_saved);
    }

private:
    cpu_set_t m_saved{};
    bool m_narrowed = false;
};
}

TracedProgram::TracedProgram(const std::vector<std::string> &environment, const std::vector<std::string> &arguments, int cores)
{
    int out[2];
    if (pipe(out) != 0) {
        m_failure = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::vector<char *> envp = pointersTo(environment);
    const std::string program = lumarquillExecutable();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char *> argv = pointersTo(words);

    const NarrowedProcessors processors(cores);
    m_startedAt = Clock::now();
    const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        m_pid = 0;
        m_failure = "cannot start " + program;
        return;
    }
    m_out = out[0];
}

TracedProgram::~TracedProgram()
{
    stop();
}

std::optional<std::string> TracedProgram::nextLine(Clock::time_point deadline)
{
    while (m_out >= 0) {
        // Buffered lines come first, before the deadline is looked at, so one read that brought
        // three lines serves three calls.
        if (const size_t end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd poller{m_out, POLLIN, 0};
        // A timeout or an interrupted wait goes round again to recheck the deadline: with 250 ms
        // left it waits about 100, 100 and 50 ms.
        if (poll(&poller, 1, int(std::min<long long>(left, 100))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(m_out, buffer, sizeof buffer);
        // End of file or an error; a last piece without a newline stays in m_pending and is not
        // given out.
        if (got <= 0)
            return std::nullopt;
        m_pending.append(buffer, size_t(got));
    }
    return std::nullopt;
}

std::optional<std::string> TracedProgram::nextLineStarting(const std::string &prefix, Clock::time_point deadline)
{
    while (std::optional<std::string> line = nextLine(deadline)) {
        if (line->rfind(prefix, 0) == 0)
            return line;
    }
    return std::nullopt;
}

namespace
{
// A figure in KiB of the process's status ("VmHWM", "VmRSS"); nothing once it is gone.
std::optional<long> statusKib(pid_t pid, const char *field)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return std::nullopt;
    char line[256];
    std::optional<long> figure;
    while (std::fgets(line, sizeof line, file)) {
        long kib = 0;
        const size_t length = std::strlen(field);
        if (std::strncmp(line, field, length) == 0 && line[length] == ':' && std::sscanf(line + length + 1, " %ld kB", &kib) == 1) {
            figure = kib;
            break;
        }
    }
    std::fclose(file);
    return figure;
}
}

double TracedProgram::residentMb() const
{
    return m_pid == 0 ? 0 : double(statusKib(m_pid, "VmRSS").value_or(0)) / 1024.0;
}

double TracedProgram::stop()
{
    if (m_pid == 0)
        return 0;
    // Taken before the end, from the program's own memory: the rusage of a child started by posix_spawn also
    // counts the memory of this process, whose pages the child shared until it started the program.
    const std::optional<long> peak = statusKib(m_pid, "VmHWM");
    kill(m_pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(m_pid, &status, 0, &usage);
    m_pid = 0;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    return double(peak.value_or(usage.ru_maxrss)) / 1024.0; // both in KiB
}

namespace
{
// The processor time the process has used so far, in clock ticks; nothing once it is gone.
std::optional<unsigned long long> processorTicks(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return std::nullopt;
    char buffer[1024];
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[got] = 0;
    // The command's name is in parentheses and may hold spaces: the fields are counted after its end.
    const char *after = std::strrchr(buffer, ')');
    unsigned long long user = 0, system = 0;
    // Skips the bracket and the space, then 11 fields from the state on; the starred ones do not
    // count towards the result, so 2 means both times were read.
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return std::nullopt;
    return user + system;
}
}

bool waitUntilQuiet(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    // The kernel counts in ticks of 10 ms: one tick over a fifth of a second is at most a twentieth.
    std::optional<unsigned long long> before = processorTicks(pid);
    while (before && std::chrono::steady_clock::now() < deadline) {
        usleep(200'000);
        const std::optional<unsigned long long> now = processorTicks(pid);
        if (!now)
            return false;
        if (*now - *before <= 1)
            return true;
        // Compares neighbouring samples, not the total: 120, 135, 136 ticks is busy, then quiet.
        before = now;
    }
    return false;
}

pid_t startTool(const std::vector<std::string> &environment, const std::vector<std::string> &arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::vector<char *> envp = pointersTo(environment);
    const std::vector<char *> argv = pointersTo(arguments);
    pid_t pid = 0;
    // arguments[0] is both the name looked up and the tool's own argv[0], so the list must not be
    // empty.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

bool finishTool(pid_t pid)
{
    int status = 0;
    // The test for a positive id comes first because waitpid() given 0 would wait for any child in
    // this process group. A tool killed by a signal counts as failed.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
