/*
 * Brings up a window manager or the program on a test's X server, and turns what a process printed
 * and how it ended into test results. Each start-up wait polls with a limit, so a process that
 * hangs fails the test. The fixture's start chains these helpers and leaves what it made in
 * members for the test body.
 */
#include "hostile_run.h"

#include "harness/eventually.h"
#include "harness/probe.h"
#include "harness/scene.h"
#include "program_window.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

std::unique_ptr<Process> StartFakeWindowManager(const XServer& server, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{FAKE_WM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto wm = std::make_unique<Process>(argv, Process::Environment{{"DISPLAY", server.Name()}});
    // GoogleTest's fatal assertions need a function returning void, so this failure is thrown.
    if (!Eventually([&] { return wm->Stdout() == "ready\n"; }, 10s))
        throw std::runtime_error("the fake window manager did not start: " + wm->Stderr());
    return wm;
}

Window WaitForWindow(XConnection& x, Process& program)
{
    // A program that has ended shows no window: no need to wait the whole time.
    Window window = noWindow;
    // The search runs first and overwrites the result at each poll, so an ended program or a
    // timeout leaves noWindow.
    Eventually([&] { return (window = x.FindWindowOf(program.Pid())) != noWindow || program.Wait(0ms); }, 10s);
    return window;
}

::testing::AssertionResult IsOneProgramLine(const std::string& error)
{
    const auto lines = std::count(error.begin(), error.end(), '\n');
    // Empty output counts 0 lines and stops here before back(), which is undefined on an empty
    // string.
    if (lines != 1 || error.back() != '\n')
        return ::testing::AssertionFailure() << lines << " lines on stderr, not one: \"" << error << '"';
    if (!error.starts_with("koch-snowflake: "))
        return ::testing::AssertionFailure() << "the line does not start \"koch-snowflake: \": " << error;
    return ::testing::AssertionSuccess() << error;
}

std::string PreloadWith(const std::string& library)
{
    const char* preload = std::getenv("PROGRAM_LD_PRELOAD");
    // With "a.so" preloaded already, "b.so" gives "a.so:b.so"; unset or empty gives "b.so" alone.
    return preload && *preload ? std::string(preload) + ":" + library : library;
}

std::string Fate(Process& program)
{
    const auto status = program.Wait(0ms);
    return (status ? DescribeStatus(*status) : std::string("still running")) + "; stderr: \"" + program.Stderr() + '"';
}

void ProgramOnItsOwnServer::Start(bool underOpenbox, const Process::Environment& environment)
{
    server = std::make_unique<XServer>();
    if (underOpenbox)
        windowManager = std::make_unique<WindowManager>(*server);
    x = std::make_unique<XConnection>(server->Name());
    Process::Environment changes = environment;
    changes.emplace("DISPLAY", server->Name());
    program = StartProgram(changes);
    // A failure returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(window = WaitForWindow(*x, *program), noWindow) << "no window: " << Fate(*program);
    ASSERT_TRUE(WaitForAFrame(*x, window, first)) << Fate(*program);
}
