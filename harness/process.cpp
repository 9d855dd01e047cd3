/*
 * Spawns a child with its output going to files in a fresh temporary directory, and follows it
 * until its wait status is collected. That status is the state the methods share: Wait stores it,
 * and Stop and Kill send signals only while it is unset, because the number of a reaped process
 * may be given to another. The destructor stops the child before it removes the directory the
 * child writes to. The functions that measure a process read /proc instead and work on any process
 * id.
 */
#include "process.h"
#include "eventually.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// An inherited entry is left out when the changes name its variable, and the values set are
// appended after. With A=0, B=2 and C=3 inherited, setting A to 1 and removing B gives C=3, A=1.
std::vector<std::string> MergedEnvironment(const Process::Environment& changes)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An entry without '=' counts as a name in full, since substr then runs to its end.
        if (!changes.contains(text.substr(0, text.find('='))))
            merged.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value)
            merged.push_back(name + "=" + *value);
    return merged;
}

// The null-terminated array that spawning takes. It points into the strings' own storage, so they
// must outlive it and stay unchanged while it is used.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A file that cannot be opened reads as an empty string, which State relies on for a process that
// is gone.
std::string ReadFile(const std::string& path)
{
    const std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The state letter the kernel gives a process: R running, S sleeping, T
// stopped...; '?' once it is gone.
char State(pid_t pid)
{
    const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may hold blanks and parentheses itself, so the
    // last ')' is the one that ends it: in "12 (a) b) S 1" the state is the S two places on.
    const auto end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const Environment& changes, const std::vector<int>& inheritedFds,
    ErrorOutput stderrFate)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/process-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so the pattern is the directory's path from
    // here on.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
    directory_ = pattern;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int brokenPipe = -1;
    if (stderrFate == ErrorOutput::Closed) {
        posix_spawn_file_actions_addclose(&actions, 2);
    } else if (stderrFate == ErrorOutput::BrokenPipe) {
        int ends[2];
        // Both ends close on exec, so the child keeps just the copy made at 2, where dup2 clears
        // that flag. The reading end is closed before the child starts, so even its first write
        // finds no reader.
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        close(ends[0]);
        brokenPipe = ends[1];
        posix_spawn_file_actions_adddup2(&actions, brokenPipe, 2);
    } else {
        posix_spawn_file_actions_addopen(
            &actions, 2, (directory_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Descriptors the child is to keep are passed on under their own numbers.
    for (const int fd : inheritedFds)
        posix_spawn_file_actions_adddup2(&actions, fd, fd);

    // The child starts with SIGPIPE at its default, as from a shell, whatever
    // the tests' own process does with it: an ignored signal stays ignored
    // across exec.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    auto args = argv;
    auto env = MergedEnvironment(changes);
    // posix_spawnp returns the error number rather than setting errno, hence strerror(failed)
    // below. The two pointer arrays are temporaries that last until the call is over.
    const int failed =
        posix_spawnp(&pid_, args[0].c_str(), &actions, &attributes, Pointers(args).data(), Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (brokenPipe >= 0)
        close(brokenPipe);
    if (failed) {
        // No destructor runs for a constructor that throws.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
}

Process::~Process()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

// A status already collected is returned at once, without another waitpid. The condition is tried
// before the time is looked at, so a timeout of zero still checks once.
std::optional<int> Process::Wait(std::chrono::milliseconds timeout)
{
    Eventually(
        [&] {
            int status = 0;
            if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            return status_.has_value();
        },
        timeout);
    return status_;
}

// The result is -1 if no status could be collected even after SIGKILL.
int Process::Stop()
{
    if (!status_) {
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);  // a suspended process would not act on it
        if (!Wait(std::chrono::seconds(1))) {
            kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    return status_.value_or(-1);
}

int Process::Kill(const std::function<void()>& gone)
{
    if (!status_) {
        kill(pid_, SIGKILL);
        // WNOWAIT leaves the ended process unreaped, which keeps its id taken while gone runs; the
        // Wait after it does the reaping.
        siginfo_t ended{};
        if (gone && waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) == 0)
            gone();
        Wait(std::chrono::seconds(10));
    }
    return status_.value_or(-1);
}

// The signal takes effect some time after kill returns, so the state is polled until it reads T.
bool Process::Suspend(std::chrono::milliseconds timeout)
{
    kill(pid_, SIGSTOP);
    return Eventually([&] { return State(pid_) == 'T'; }, timeout);
}

void Process::Resume() { kill(pid_, SIGCONT); }

std::string Process::Stdout() const { return ReadFile(directory_ + "/stdout"); }

// Empty when stderr was closed or a broken pipe, as no file is made then.
std::string Process::Stderr() const { return ReadFile(directory_ + "/stderr"); }

// On Linux 256 gives "exit 1" and 139, which is 128 + 11, gives "signal 11 (core dumped)". The -1
// of Stop and Kill is neither kind and gives "status -1".
std::string DescribeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + (WCOREDUMP(status) ? " (core dumped)" : "");
    return "status " + std::to_string(status);
}

long CpuTicks(pid_t pid)
{
    const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The first field after the command name is the third of the line, so counting starts at 3;
    // user time is the 14th and system time the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// The kernel counts in pages here: 250 resident pages of 4096 bytes make 1024000. An unreadable
// file gives 0.
long ResidentBytes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

long PeakResidentBytes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6)) * 1024;  // given in kB
    // Reached when the file cannot be read or has no such line.
    return 0;
}
