// The program started in unkind surroundings: stderr closed or a broken
// pipe, a GL that cannot draw, the X server dying as it starts, a DISPLAY
// full of control characters, floating-point traps turned on before main, a
// screen of another depth, a fault signal with the server alive or a fault
// after it has gone, a window the server refuses. Each case starts its own X
// server where it needs one.

#include "harness/eventually.h"
#include "hostile_client.h"
#include "hostile_run.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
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
    // Whether its heap is zeroed (ZeroTheHeap), so that Mesa does the same
    // at every run.
    bool zeroedHeap = false;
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
    if (text.size() < before.size() + after.size() || !text.starts_with(before) || !text.ends_with(after))
        return false;
    const std::string middle = text.substr(before.size(), text.size() - before.size() - after.size());
    return !middle.empty() && middle.find('\n') == std::string::npos;
}

// Has the heap a GL client is given zeroed (zeroed_heap.cpp). A sanitized
// client's allocator is AddressSanitizer's, which a preloaded malloc would
// bypass: there its own filling of each new block zeroes it instead.
void ZeroTheHeap(Process::Environment& environment)
{
#ifdef PROGRAM_SANITIZED
    const auto options = environment.find("ASAN_OPTIONS");
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string zeroed = options != environment.end() && options->second ? *options->second : given ? given : "";
    environment["ASAN_OPTIONS"] = (zeroed.empty() ? zeroed : zeroed + ":") + "malloc_fill_byte=0";
#else
    environment["LD_PRELOAD"] = PreloadWith(ZEROED_HEAP_PATH);
#endif
}

// Whether a server that allows indirect contexts survives a bare GLX
// client's first frame drawn through one. Some do not (Debian 13's Xvfb
// 21.1.16 dies of the first indirect rendering request, whoever sends it),
// and then the program's own run there could tell nothing of the program.
bool ServerSurvivesABareIndirectFrame()
{
    XServer server(XServer::Glx::Indirect);
    Process::Environment environment{{"DISPLAY", server.Name()}, {"LIBGL_ALWAYS_INDIRECT", "1"}};
    ZeroTheHeap(environment);
    Process client({BARE_GLX_WINDOW_PATH, "--once"}, environment);
    client.Wait(10s);
    return server.Running();
}

class GlThatCannotDraw : public ::testing::TestWithParam<UndrawableCase> {};

TEST_P(GlThatCannotDraw, IsSaidOnceWithTheReasonAndTheProgramRunsOn)
{
    const UndrawableCase& gl = GetParam();
    if (gl.glx == XServer::Glx::Indirect && !ServerSurvivesABareIndirectFrame())
        GTEST_SKIP() << "this X server dies of a bare GLX client's first indirect frame, so it cannot show what the "
                        "program does with an indirect context";
    const XServer server(gl.glx);
    XConnection x(server.Name());
    const std::string variable = gl.variable;
    Process::Environment environment{
        {"DISPLAY", server.Name()}, {variable, variable == "LD_PRELOAD" ? PreloadWith(gl.value) : gl.value}};
    if (gl.sanitizerSuppressions)
        environment.emplace("ASAN_OPTIONS", SanitizerOptionsWith(gl.sanitizerSuppressions));
    if (gl.zeroedHeap)
        ZeroTheHeap(environment);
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
        // no version. Mesa reads past that empty version: with the heap
        // zeroed (zeroed_heap.cpp) it finds the same there at every run.
        UndrawableCase{"IndirectContext", XServer::Glx::Indirect, "LIBGL_ALWAYS_INDIRECT", "1",
            "drawing is unavailable: the GL reports no version and draws nothing (an indirect context, rendered by the "
            "X server)",
            INDIRECT_GLX_SUPPRESSIONS, true},
        // One that fails twice over: what it says first is all it says.
        UndrawableCase{"NamesNoVersionAndFailsTheFrame", XServer::Glx::On, "LD_PRELOAD", SPEECHLESS_GL_PATH,
            "drawing is unavailable: the GL reports no version and draws nothing (a direct context)"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- The X server dying as the program starts ------------------------------

// The lines of the text that start with the prefix, each with its newline.
std::string LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::string lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        if (text.compare(start, prefix.size(), prefix) == 0)
            lines += text.substr(start, end - start);
        start = end;
    }
    return lines;
}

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
    // Mesa's GLX (Mesa 25) may say a line of its own when the server goes in
    // the middle of one of its calls ("glx: failed to create drisw screen");
    // the program's own lines are the ones that start with its name.
    const std::string error = LinesStartingWith(program->Stderr(), "koch-snowflake: ");
    if (!error.empty()) {
        EXPECT_TRUE(IsOneProgramLine(error)) << "all it said: " << program->Stderr();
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

// --- Screens of other depths ------------------------------------------------

// The form's button-face grey, 240 of 255, is the nearest level each of the
// visual's channels has, however many bits it has: 5 and 6 at depth 16, 8,
// and 10 at depth 30. Without GLX the window is never painted, and shows it.
class UnpaintedWindowAtDepth : public ::testing::TestWithParam<int> {};

// The level nearest 240 of 255 in the mask's bits, placed there.
unsigned long GreyInMask(unsigned long mask)
{
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<unsigned long>(std::lround(240.0 * static_cast<double>(top) / 255.0)) << shift;
}

TEST_P(UnpaintedWindowAtDepth, ShowsTheButtonFaceGreyAsNearAsEachChannelHasIt)
{
    const XServer server(XServer::Glx::Off, {1280, 1024}, XServer::Listen::Local, GetParam());
    HostileClient x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    const Window window = WaitForWindow(x, *program);
    ASSERT_NE(window, noWindow) << "no window: " << Fate(*program);
    ASSERT_TRUE(Eventually([&] { return LineCount(program->Stderr()) > 0; }, 10s)) << Fate(*program);
    const auto raw = x.RawPixelAt(window, 10, 10);
    ASSERT_TRUE(raw);
    const unsigned long colour = raw->red | raw->green | raw->blue;
    EXPECT_EQ(raw->pixel & colour, GreyInMask(raw->red) | GreyInMask(raw->green) | GreyInMask(raw->blue))
        << std::hex << "pixel 0x" << raw->pixel << ", masks 0x" << raw->red << " 0x" << raw->green << " 0x"
        << raw->blue;
}

INSTANTIATE_TEST_SUITE_P(Depths, UnpaintedWindowAtDepth, ::testing::Values(16, 24, 30),
    [](const auto& test) { return "Depth" + std::to_string(test.param); });

// --- A crash of the program's own, with the server alive ----------------------

// A fault after the X server has gone is taken for the server's loss; one
// while it is alive must stay the crash it is, not become a tidy exit.
TEST(FaultWithTheServerAlive, IsNotTakenForTheServersLoss)
{
    const XServer server;
    auto program = StartProgram({{"DISPLAY", server.Name()}, {"LD_PRELOAD", PreloadWith(CRASH_ON_SWAP_PATH)}});
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running after its first swap faulted";
    const std::string error = program->Stderr();
    EXPECT_EQ(error.find("lost the connection"), std::string::npos) << error;
    // Killed by the fault, or ended by a sanitizer's report of it.
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) || error.find("SEGV") != std::string::npos)
        << DescribeStatus(*status) << "; stderr: " << error;
}

// A fault signal another process sends, with the server alive, ends the
// program as that signal does: taken again once the handler that was
// there before is back, not dropped.
class FaultSignalSentByAnotherProcess : public ::testing::TestWithParam<int> {};

TEST_P(FaultSignalSentByAnotherProcess, EndsTheProgramAsTheSignalDoes)
{
    const XServer server;
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    ASSERT_NE(WaitForWindow(x, *program), noWindow) << "no window: " << Fate(*program);
    ASSERT_EQ(kill(program->Pid(), GetParam()), 0);
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running after the signal";
    const std::string error = program->Stderr();
    EXPECT_EQ(error.find("lost the connection"), std::string::npos) << error;
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam()) ||
        error.find(GetParam() == SIGSEGV ? "SEGV" : "BUS") != std::string::npos)
        << DescribeStatus(*status) << "; stderr: " << error;
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignalSentByAnotherProcess, ::testing::Values(SIGSEGV, SIGBUS),
    [](const auto& test) { return std::string(test.param == SIGSEGV ? "Segv" : "Bus"); });

// --- A fault after the server's loss ---------------------------------------

// Mesa's GLX can fault on a reply the server never sent: that is the
// server's loss, said in the one line the program's name begins, whatever
// it was started as, with what the display's name holds escaped. The name
// with a protocol, "unix/HOST:N", connects to ":N" whatever HOST says.
struct LossCase {
    const char* name;
    const char* host;  // before ":N"
    const char* argv0;
    const char* escapedHost;
};

class FaultAfterTheServersLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(FaultAfterTheServersLoss, IsSaidAsTheLossInOneLine)
{
    const LossCase& row = GetParam();
    XServer server;
    auto x = std::make_unique<XConnection>(server.Name());
    auto program =
        StartProgram({{"DISPLAY", row.host + server.Name()}, {"LD_PRELOAD", PreloadWith(FAULT_AFTER_LOSS_PATH)}},
            Process::ErrorOutput::Kept, row.argv0);
    ASSERT_NE(WaitForWindow(*x, *program), noWindow) << "no window: " << Fate(*program);
    ASSERT_TRUE(Eventually([&] { return program->Stdout() == "swapping\n"; }, 10s)) << Fate(*program);
    x.reset();  // the test's own connection would die with the server
    server.Kill();
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << Fate(*program);
    EXPECT_EQ(DescribeStatus(*status), "exit 1") << Fate(*program);
    EXPECT_EQ(program->Stderr(),
        "koch-snowflake: lost the connection to the X server " + std::string(row.escapedHost) + server.Name() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Displays, FaultAfterTheServersLoss,
    ::testing::Values(LossCase{"Plain", "", "", ""}, LossCase{"Renamed", "", "renamed-viewer", ""},
        LossCase{"Escape", "unix/\x1b[31m", "", "unix/\\x1b[31m"},
        LossCase{"Newline", "unix/\nkoch-snowflake: forged", "", "unix/\\nkoch-snowflake: forged"}),
    [](const auto& test) { return std::string(test.param.name); });

// The server's loss as the GL context is made: Mesa's GLX fails before the
// connection tells anything of it (here the server is held stopped, then
// killed). What is said is the loss, not that there is no drawing.
TEST(LossAsTheContextIsMade, IsSaidAsTheLossNotAsNoDrawing)
{
    const XServer server;
    auto program = StartProgram({{"DISPLAY", server.Name()}, {"LD_PRELOAD", PreloadWith(LOSS_AT_CONTEXT_PATH)},
        {"LOSS_SERVER_PID", std::to_string(server.Pid())}});
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << Fate(*program);
    EXPECT_EQ(DescribeStatus(*status), "exit 1") << Fate(*program);
    EXPECT_EQ(program->Stderr(), "koch-snowflake: lost the connection to the X server " + server.Name() + "\n");
}

// --- A window the server refuses to make -----------------------------------

// The server refuses the window (a width of 0: BadValue). The program says
// so in one line and ends, bare, under a window manager or on a server
// without GLX: nothing that the GL set up, nor that drawing is
// unavailable, is said first.
struct RefusedWindowCase {
    const char* name;
    XServer::Glx glx;
    WindowManagerKind windowManager;
};

void PrintTo(const RefusedWindowCase& c, std::ostream* out) { *out << c.name; }

class RefusedWindow : public ::testing::TestWithParam<RefusedWindowCase> {};

TEST_P(RefusedWindow, IsSaidInOneLine)
{
    const XServer server(GetParam().glx);
    std::unique_ptr<WindowManager> windowManager;
    if (GetParam().windowManager == WindowManagerKind::Openbox)
        windowManager = std::make_unique<WindowManager>(server);
    auto program = StartProgram({{"DISPLAY", server.Name()}, {"LD_PRELOAD", PreloadWith(REFUSED_WINDOW_PATH)}});
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << Fate(*program);
    EXPECT_EQ(DescribeStatus(*status), "exit 1") << Fate(*program);
    EXPECT_EQ(program->Stderr(),
        "koch-snowflake: cannot create the window: BadValue (integer parameter out of range for operation; "
        "request 1.0)\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, RefusedWindow,
    ::testing::Values(RefusedWindowCase{"BareX", XServer::Glx::On, WindowManagerKind::None},
        RefusedWindowCase{"Openbox", XServer::Glx::On, WindowManagerKind::Openbox},
        RefusedWindowCase{"WithoutGlx", XServer::Glx::Off, WindowManagerKind::None}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
