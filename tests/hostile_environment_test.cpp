// The program started in unkind surroundings: stderr closed or a broken
// pipe, a GL that cannot draw, the X server dying as it starts, a DISPLAY
// full of control characters, floating-point traps turned on before main. Each case starts its own X server where it
// needs one.

#include "harness/eventually.h"
#include "hostile_client.h"
#include "hostile_run.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

// --- stderr closed, or a pipe nobody reads -------------------------------

enum class Ending { Closed, ServerDies };

struct ClosedStderrCase {
    const char* name;
    XServer::Glx glx;
    Ending ending;
    Process::ErrorOutput stderrFate;
};

class ClosedStderr : public ::testing::TestWithParam<ClosedStderrCase> {};

TEST_P(ClosedStderr, ProgramRunsAndEndsAsItWouldWithIt)
{
    const ClosedStderrCase& run = GetParam();
    XServer server(run.glx);
    auto x = std::make_unique<XConnection>(server.Name());
    // Without GLX the program has a line to say before it shows its window.
    auto program = StartProgram({{"DISPLAY", server.Name()}}, run.stderrFate);
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(*x, *program), noWindow) << "no window: " << Fate(*program);
    EXPECT_EQ(x->Utf8Property(window, "_NET_WM_NAME"), caption);
    x->RequestRepaint(window);
    EXPECT_FALSE(program->Wait(500ms)) << Fate(*program);

    std::optional<int> status;
    if (run.ending == Ending::Closed) {
        x->SendDeleteWindow(window);
        status = program->Wait(10s);
        ASSERT_TRUE(status) << "still running 10 s after the close";
        EXPECT_EQ(DescribeStatus(*status), "exit 0");
    } else {
        x.reset();  // the test's own connection would die with the server
        server.Kill();
        status = program->Wait(10s);
        ASSERT_TRUE(status) << "still running 10 s after the X server died";
        // Not SIGPIPE: the line it says goes nowhere.
        EXPECT_EQ(DescribeStatus(*status), "exit 1");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosedStderr,
    ::testing::Values(
        ClosedStderrCase{"WithoutGlxClosedByTheUser", XServer::Glx::Off, Ending::Closed, Process::ErrorOutput::Closed},
        ClosedStderrCase{"WithoutGlxServerDies", XServer::Glx::Off, Ending::ServerDies, Process::ErrorOutput::Closed},
        ClosedStderrCase{"WithGlxClosedByTheUser", XServer::Glx::On, Ending::Closed, Process::ErrorOutput::Closed},
        ClosedStderrCase{"WithGlxServerDies", XServer::Glx::On, Ending::ServerDies, Process::ErrorOutput::Closed},
        ClosedStderrCase{"WithoutGlxIntoABrokenPipeClosedByTheUser", XServer::Glx::Off, Ending::Closed,
            Process::ErrorOutput::BrokenPipe},
        ClosedStderrCase{"WithoutGlxIntoABrokenPipeServerDies", XServer::Glx::Off, Ending::ServerDies,
            Process::ErrorOutput::BrokenPipe}),
    [](const auto& test) { return std::string(test.param.name); });

// --- A GL that cannot draw -------------------------------------------------

struct UndrawableCase {
    const char* name;
    XServer::Glx glx;
    const char* variable;
    const char* value;
    // The line it says, after the program's name, whole; a "*" in it stands
    // for the GL's version, where it names one: Mesa's own.
    const char* line;
    // What a sanitized program is not to report of Mesa itself, if anything.
    const char* sanitizerSuppressions = nullptr;
};

// The environment's sanitizer options, with those suppressions added.
std::string SanitizerOptionsWith(const char* suppressions)
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return (options && *options ? std::string(options) + ":" : std::string()) + "suppressions=" + suppressions;
}

// Whether the text is the line, any text of one line standing for its "*".
bool IsTheLine(const std::string& text, const std::string& line)
{
    const auto star = line.find('*');
    if (star == std::string::npos)
        return text == line;
    const std::string before = line.substr(0, star), after = line.substr(star + 1);
    if (text.size() < before.size() + after.size() || text.compare(0, before.size(), before) != 0 ||
        text.compare(text.size() - after.size(), after.size(), after) != 0)
        return false;
    const std::string middle = text.substr(before.size(), text.size() - before.size() - after.size());
    return !middle.empty() && middle.find('\n') == std::string::npos;
}

class GlThatCannotDraw : public ::testing::TestWithParam<UndrawableCase> {};

TEST_P(GlThatCannotDraw, IsSaidOnceWithTheReasonAndTheProgramRunsOn)
{
    const UndrawableCase& gl = GetParam();
    XServer server(gl.glx);
    XConnection x(server.Name());
    const std::string variable = gl.variable;
    Process::Environment environment{
        {"DISPLAY", server.Name()}, {variable, variable == "LD_PRELOAD" ? PreloadWith(gl.value) : gl.value}};
    if (gl.sanitizerSuppressions)
        environment.emplace("ASAN_OPTIONS", SanitizerOptionsWith(gl.sanitizerSuppressions));
    auto program = StartProgram(environment);
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window: " << Fate(*program);
    for (int i = 0; i < 3; ++i) {
        x.RequestRepaint(window);
        ASSERT_FALSE(program->Wait(300ms)) << "after repaint request " << i + 1 << ": " << Fate(*program);
    }
    x.SendDeleteWindow(window);
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running 10 s after the close";
    EXPECT_EQ(DescribeStatus(*status), "exit 0");
    const std::string error = program->Stderr();
    EXPECT_TRUE(IsOneProgramLine(error));
    EXPECT_TRUE(IsTheLine(error, std::string("koch-snowflake: ") + gl.line + "\n"))
        << "said: " << error << "expected: " << gl.line;
}

INSTANTIATE_TEST_SUITE_P(Gls, GlThatCannotDraw,
    ::testing::Values(
        // Mesa then hands out only forward-compatible 3.2 contexts, without
        // the immediate mode the drawing uses.
        UndrawableCase{"CoreProfileOnly", XServer::Glx::On, "MESA_GL_VERSION_OVERRIDE", "3.2FC",
            "drawing is unavailable: the GL could not draw the frame (GL_INVALID_OPERATION, OpenGL 3.2 *)"},
        // The GL sent over the X connection for the server to render, as
        // over ssh -X: Xvfb allows it but renders nothing, and the GL names
        // no version.
        UndrawableCase{"IndirectContext", XServer::Glx::Indirect, "LIBGL_ALWAYS_INDIRECT", "1",
            "drawing is unavailable: the GL reports no version and draws nothing (an indirect context, rendered by the "
            "X server)",
            INDIRECT_GLX_SUPPRESSIONS},
        // One that fails twice over: what it says first is all it says.
        UndrawableCase{"NamesNoVersionAndFailsTheFrame", XServer::Glx::On, "LD_PRELOAD", SPEECHLESS_GL_PATH,
            "drawing is unavailable: the GL reports no version and draws nothing (a direct context)"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- The X server dying as the program starts ------------------------------

class ServerDiesDuringStartUp : public ::testing::TestWithParam<int> {};

TEST_P(ServerDiesDuringStartUp, ProgramExitsWithStatusOneAndAtMostOneLine)
{
    XServer server;
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    server.Kill();
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running 10 s after the X server died";
    EXPECT_EQ(DescribeStatus(*status), "exit 1") << "stderr: " << program->Stderr();
    const std::string error = program->Stderr();
    if (!error.empty()) {
        EXPECT_TRUE(IsOneProgramLine(error));
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, ServerDiesDuringStartUp, ::testing::Range(0, 125, 5),
    [](const auto& test) { return "After" + std::to_string(test.param) + "ms"; });

// --- A DISPLAY that would forge lines or colour the terminal ---------------

struct DisplayCase {
    const char* name;
    const char* display;
    const char* escaped;  // how the control character must be written
};

class ControlCharactersInDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ControlCharactersInDisplay, AreWrittenEscapedInTheOneLine)
{
    auto program = StartProgram({{"DISPLAY", GetParam().display}});
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(DescribeStatus(*status), "exit 1");
    const std::string error = program->Stderr();
    EXPECT_TRUE(IsOneProgramLine(error));
    EXPECT_NE(error.find(GetParam().escaped), std::string::npos) << error;
    const auto raw =
        std::find_if(error.begin(), error.end() - 1, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    EXPECT_TRUE(raw == error.end() - 1) << "a raw control character at " << raw - error.begin() << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(Displays, ControlCharactersInDisplay,
    ::testing::Values(DisplayCase{"Newline", ":65001\nkoch-snowflake: forged", "\\n"},
        DisplayCase{"Escape", ":65001\x1b[31m", "\\x1b"}, DisplayCase{"Delete", ":65001\x7f", "\\x7f"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Floating-point traps on before main ------------------------------------

class TrapsOnBeforeMain : public ProgramOnItsOwnServer {};

TEST_F(TrapsOnBeforeMain, FirstFrameIsStillDrawn)
{
    ASSERT_NO_FATAL_FAILURE(Start(false, {{"LD_PRELOAD", PreloadWith(FPE_TRAPS_PATH)}}));
    EXPECT_TRUE(ShowsTheConstruction(first));
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
    EXPECT_EQ(program->Stderr(), "");
}

// --- A crash of the program's own, with the server alive ----------------------

// A fault after the X server has gone is taken for the server's loss; one
// while it is alive must stay the crash it is, not become a tidy exit.
TEST(FaultWithTheServerAlive, IsNotTakenForTheServersLoss)
{
    XServer server;
    auto program = StartProgram({{"DISPLAY", server.Name()}, {"LD_PRELOAD", PreloadWith(CRASH_ON_SWAP_PATH)}});
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running after its first swap faulted";
    const std::string error = program->Stderr();
    EXPECT_EQ(error.find("lost the connection"), std::string::npos) << error;
    // Killed by the fault, or ended by a sanitizer's report of it.
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) || error.find("SEGV") != std::string::npos)
        << DescribeStatus(*status) << "; stderr: " << error;
}

}  // namespace
