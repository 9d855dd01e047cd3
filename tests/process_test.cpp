// The tests' child processes: each keeps its output in a directory of its
// own, which goes with it, whether the process ran or could not be started.
// A window manager's home goes the same way, whether it started or not.
// A killed server's display stays taken while the test holds the server.

#include "harness/process.h"
#include "harness/xserver.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Start {
    const char* name;
    std::vector<std::string> argv;
    bool starts;
};

std::ostream& operator<<(std::ostream& out, const Start& s) { return out << s.name; }

// Whether the system's posix_spawn tells when the program cannot be run.
// qemu-user's does not: it runs the child as a fork, whose failed exec the
// parent only sees as an exit with status 127.
bool SpawnTellsAFailedExec(const std::string& program)
{
    pid_t pid = 0;
    std::string name = program;
    char* const argv[] = {name.data(), nullptr};
    char* const envp[] = {nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp) != 0)
        return true;
    int status = 0;
    waitpid(pid, &status, 0);
    return false;
}

// A TMPDIR of the test's own, so that what other tests' processes leave
// meanwhile is not counted; the variable is put back after.
class OwnTmpdir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/process-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
        if (const char* saved = std::getenv("TMPDIR"))
            savedTmp = saved;
        setenv("TMPDIR", tmp.c_str(), 1);
    }

    void TearDown() override
    {
        if (savedTmp)
            setenv("TMPDIR", savedTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::filesystem::remove_all(tmp);
    }

    // What is in the test's TMPDIR, by name.
    std::vector<std::string> Left() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string tmp;
    std::optional<std::string> savedTmp;
};

class ProcessDirectory : public OwnTmpdir, public ::testing::WithParamInterface<Start> {};

TEST_P(ProcessDirectory, GoesWithTheProcess)
{
    const Start& s = GetParam();
    if (s.starts) {
        Process process(s.argv);
        EXPECT_EQ(Left().size(), 1u) << "the process keeps its output in " << tmp;
        EXPECT_EQ(DescribeStatus(*process.Wait(std::chrono::seconds(10))), "exit 0");
    } else {
        if (!SpawnTellsAFailedExec(s.argv.front()))
            GTEST_SKIP() << "posix_spawn here does not tell that " << s.argv.front()
                         << " cannot be run (as under qemu-user): the child runs, fails its exec and exits 127";
        EXPECT_THROW(const Process process(s.argv), std::runtime_error);
    }
    EXPECT_EQ(Left(), std::vector<std::string>{}) << "left in " << tmp;
}

INSTANTIATE_TEST_SUITE_P(Starts, ProcessDirectory,
    ::testing::Values(Start{"ran", {"true"}, true}, Start{"missing", {"/nonexistent/program"}, false},
        Start{"notExecutable", {"/dev/null"}, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The window managers' homes in the test's TMPDIR (the servers' own
// output is there too).
class WindowManagerHome : public OwnTmpdir {
protected:
    std::vector<std::string> Homes() const
    {
        std::vector<std::string> homes;
        for (const std::string& name : Left())
            if (name.starts_with("window-manager-"))
                homes.push_back(name);
        return homes;
    }
};

// A window manager that cannot start (there is none on the PATH) throws
// from its constructor, whose destructor then never runs: its home goes all
// the same.
TEST_F(WindowManagerHome, GoesWhenItDoesNotStart)
{
    const XServer server;
    const std::string path = std::getenv("PATH");
    setenv("PATH", tmp.c_str(), 1);
    EXPECT_THROW(const WindowManager manager(server), std::runtime_error);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(Homes(), std::vector<std::string>{}) << "left in " << tmp;
}

// And when it ran.
TEST_F(WindowManagerHome, GoesWithTheWindowManager)
{
    const XServer server;
    {
        const WindowManager manager(server);
        EXPECT_EQ(Homes().size(), 1u) << "its home in " << tmp;
    }
    EXPECT_EQ(Homes(), std::vector<std::string>{}) << "left in " << tmp;
}

// Whether an X server started on the display takes it: it writes the
// number once it listens there, and ends where the display is another's.
bool ServerTakes(const std::string& display)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const Process server({"Xvfb", display, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp"}, {}, {ready[1]});
    close(ready[1]);
    char c = 0;
    const bool took = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    return took;
}

// A client that has not connected by the time its server is killed is to
// find no server on that display, not another one started there since; the
// display is free again once the killed server's XServer goes.
TEST(KilledServer, HoldsItsDisplayUntilItGoes)
{
    std::string name;
    {
        XServer killed;
        name = killed.Name();
        killed.Kill();
        EXPECT_FALSE(ServerTakes(name)) << "a new server took the killed one's display, " << name;
        Display* display = XOpenDisplay(name.c_str());
        EXPECT_EQ(display, nullptr) << "a client reached a server on the killed one's display, " << name;
        if (display != nullptr)
            XCloseDisplay(display);
    }
    EXPECT_TRUE(ServerTakes(name)) << name << " is still held";
}

}  // namespace
