// A child process for the tests: started with its own environment, its
// stdout and stderr kept in files (stderr to be read back) in a directory of
// its own under $TMPDIR (or /tmp), stopped and reaped when it goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Process {
public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    // Whether the child's stderr is kept in a file, closed as by `2>&-`, or
    // a pipe whose reader has gone, as in `program 2>&1 | true` once true
    // has ended.
    enum class ErrorOutput { Kept, Closed, BrokenPipe };

    explicit Process(const std::vector<std::string>& argv, const Environment& changes = {},
        const std::vector<int>& inheritedFds = {}, ErrorOutput stderrFate = ErrorOutput::Kept);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }

    // The wait status once the process has ended, or nullopt if it is still
    // running after the timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    // Asks the process to stop (SIGTERM), then kills it if it has not ended
    // within a second; returns its wait status.
    int Stop();
    // Kills the process outright (SIGKILL), as a crash would end it, and
    // reaps it; returns its wait status. Once it has ended and before it is
    // reaped (while its process id is still its own), calls gone, if given.
    int Kill(const std::function<void()>& gone = {});
    // Holds the process stopped (SIGSTOP) until Resume(): what it is sent
    // meanwhile waits for it. Returns whether it was seen stopped within
    // the timeout.
    bool Suspend(std::chrono::milliseconds timeout);
    void Resume();

    std::string Stdout() const;
    std::string Stderr() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string directory_;
};

// A short description of a wait status: "exit 0", "signal 11 (core dumped)".
std::string DescribeStatus(int status);

// What the kernel says of a running process: the CPU time it has used, all
// threads together, in clock ticks; its resident memory now, and the most it
// has held, in bytes.
long CpuTicks(pid_t pid);
long ResidentBytes(pid_t pid);
long PeakResidentBytes(pid_t pid);
