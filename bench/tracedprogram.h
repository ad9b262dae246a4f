#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The real executable started for a benchmark, its console (standard output) read line by line; its standard
// error goes nowhere. LUMARQUILL_BENCH_EXECUTABLE overrides the executable's path.
class TracedProgram
{
public:
    using Clock = std::chrono::steady_clock;

    // arguments: given to the program after its name. cores: the number of processors it may run on (the first
    // ones this process may use), all of them when 0, as `taskset` would start it.
    explicit TracedProgram(const std::vector<std::string> &environment, const std::vector<std::string> &arguments = {}, int cores = 0);
    TracedProgram(const TracedProgram &) = delete;
    TracedProgram &operator=(const TracedProgram &) = delete;
    // Stops it, when stop() was not called.
    ~TracedProgram();

    // Empty when it runs; otherwise why it could not be started.
    [[nodiscard]] const std::string &failure() const { return m_failure; }
    [[nodiscard]] Clock::time_point startedAt() const { return m_startedAt; }
    [[nodiscard]] pid_t pid() const { return m_pid; }

    // The next line of its console, waiting at most until deadline; nothing at the deadline or once it ended.
    std::optional<std::string> nextLine(Clock::time_point deadline);
    // The next line starting with prefix, the lines before it passed over.
    std::optional<std::string> nextLineStarting(const std::string &prefix, Clock::time_point deadline);
    // Its resident memory now in MiB (VmRSS); 0 once it is gone.
    [[nodiscard]] double residentMb() const;
    // Stops it with SIGTERM and waits for its end; gives its peak resident memory in MiB.
    double stop();

private:
    pid_t m_pid = 0;
    int m_out = -1;
    std::string m_pending;
    Clock::time_point m_startedAt;
    std::string m_failure;
};

// The executable the benchmarks start (LUMARQUILL_BENCH_EXECUTABLE, else the one built here).
std::string lumarquillExecutable();

// Waits until the process uses about a twentieth of a processor or less over a fifth of a second (its threads
// have finished what they were doing), at most until deadline; false at the deadline.
bool waitUntilQuiet(pid_t pid, std::chrono::steady_clock::time_point deadline);
// Starts a program found on PATH with the given environment and arguments, its output gone; its process id, or 0.
pid_t startTool(const std::vector<std::string> &environment, const std::vector<std::string> &arguments);
// Waits for a program started with startTool; false when it failed.
bool finishTool(pid_t pid);
