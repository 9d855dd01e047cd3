// The program under window managers that misbehave: one that has gone and
// left its check window named on the root, one frozen, one that never
// answers or answers nonsense, one that sizes the window before its first
// paint, one that selects only the redirection of the root's substructure.
// Each case starts its own X server.

#include "harness/eventually.h"
#include "harness/xlink.h"
#include "hostile_client.h"
#include "hostile_run.h"
#include "program_window.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

const Rect designedClientArea{425, 140, 555, 555};

// --- A window manager's check left behind on the root ---------------------

// Starts the program on the server, with those environment changes, and
// checks it opens its window as on a bare server: the designed client area, the size hints telling it too
// (the program asked for no other size, not even one the server refused),
// the construction drawn, nothing said.
void ExpectOpensAsOnABareServer(const XServer& server, const Process::Environment& environment = {})
{
    HostileClient x(server.Name());
    Process::Environment changes = environment;
    changes.emplace("DISPLAY", server.Name());
    auto program = StartProgram(changes);
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window: " << Fate(*program);
    EXPECT_EQ(x.ClientArea(window), designedClientArea);
    Image frame;
    ASSERT_TRUE(WaitForAFrame(x, window, frame)) << Fate(*program);
    const HostileClient::Manners manners = x.MannersOf(window);
    EXPECT_EQ(
        (Rect{0, 0, manners.width, manners.height}), (Rect{0, 0, designedClientArea.width, designedClientArea.height}))
        << "the size hints' size";
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

enum class StaleCheck { OpenboxExited, OpenboxKilled, GoneWindow, Zero, WindowWithoutTheCheck, WindowNamingAnother };

struct StaleCheckCase {
    const char* name;
    StaleCheck check;
};

class StaleWindowManagerCheck : public ::testing::TestWithParam<StaleCheckCase> {};

TEST_P(StaleWindowManagerCheck, OpensAsOnABareServerAndLeavesTheRootAlone)
{
    const XServer server;
    HostileClient hostile(server.Name());
    std::unique_ptr<WindowManager> windowManager;
    Window kept = noWindow;
    switch (GetParam().check) {
    case StaleCheck::OpenboxExited: {
        windowManager = std::make_unique<WindowManager>(server);
        Process exit({"openbox", "--exit"}, {{"DISPLAY", server.Name()}});
        ASSERT_TRUE(exit.Wait(10s)) << "openbox --exit did not return";
        break;
    }
    case StaleCheck::OpenboxKilled:
        windowManager = std::make_unique<WindowManager>(server);
        windowManager->Kill();
        break;
    case StaleCheck::GoneWindow: {
        const Window gone = hostile.CreateWindow();
        hostile.SetSupportingWmCheck(gone);
        hostile.DestroyWindow(gone);
        break;
    }
    case StaleCheck::Zero:
        hostile.SetSupportingWmCheck(noWindow);
        break;
    case StaleCheck::WindowWithoutTheCheck:
        kept = hostile.CreateWindow();
        hostile.SetSupportingWmCheck(kept);
        break;
    case StaleCheck::WindowNamingAnother: {
        // One that names a window that exists, not itself, beside a root
        // that lists the frame request: no window manager's check.
        kept = hostile.CreateWindow();
        const Window other = hostile.CreateWindow();
        hostile.SetSupportingWmCheckOf(kept, other);
        hostile.SetSupportingWmCheckOf(other, other);
        hostile.SetSupportingWmCheck(kept);
        hostile.SetSupported({"_NET_SUPPORTING_WM_CHECK", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"});
        break;
    }
    }
    ASSERT_TRUE(Eventually([&] { return hostile.SelectionOwner("WM_S0") == noWindow; }, 10s))
        << "a window manager still runs";
    const auto before = hostile.SupportingWmCheck();
    ASSERT_TRUE(before) << "no _NET_SUPPORTING_WM_CHECK left on the root";
    const auto watcher = StartFakeWindowManager(server, {"watch"});

    ASSERT_NO_FATAL_FAILURE(ExpectOpensAsOnABareServer(server));
    EXPECT_EQ(hostile.SupportingWmCheck(), before) << "the root's _NET_SUPPORTING_WM_CHECK changed";
    // No one is there to answer: asking for the frame would only cost the
    // wait for an answer at every start.
    EXPECT_EQ(watcher->Stdout(), "ready\nmap\n") << "what the root saw, in order";
}

INSTANTIATE_TEST_SUITE_P(Checks, StaleWindowManagerCheck,
    ::testing::Values(StaleCheckCase{"LeftByOpenboxExiting", StaleCheck::OpenboxExited},
        StaleCheckCase{"LeftByOpenboxKilled", StaleCheck::OpenboxKilled},
        StaleCheckCase{"NamingAGoneWindow", StaleCheck::GoneWindow},
        StaleCheckCase{"NamingWindowZero", StaleCheck::Zero},
        StaleCheckCase{"NamingAWindowWithoutTheCheck", StaleCheck::WindowWithoutTheCheck},
        StaleCheckCase{"NamingAWindowThatNamesAnother", StaleCheck::WindowNamingAnother}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Half of what the frame request needs -------------------------------

// A window manager is asked for the frame before the map only where it
// lists both the request and the extents it answers with; the root's
// claim here comes with a check window that names itself, and no one
// answers.
struct ClaimCase {
    const char* name;
    std::vector<const char*> supported;
    const char* seen;  // what the root sees, in order
};

class FrameClaim : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(FrameClaim, IsAskedForTheFrameOnlyWhereItListsBoth)
{
    const XServer server;
    HostileClient hostile(server.Name());
    const Window check = hostile.CreateWindow();
    hostile.SetSupportingWmCheckOf(check, check);
    hostile.SetSupportingWmCheck(check);
    hostile.SetSupported(GetParam().supported);
    const auto watcher = StartFakeWindowManager(server, {"watch"});

    ASSERT_NO_FATAL_FAILURE(ExpectOpensAsOnABareServer(server));
    EXPECT_EQ(watcher->Stdout(), GetParam().seen) << "what the root saw, in order";
}

INSTANTIATE_TEST_SUITE_P(Claims, FrameClaim,
    ::testing::Values(ClaimCase{"OnlyTheExtents", {"_NET_SUPPORTING_WM_CHECK", "_NET_FRAME_EXTENTS"}, "ready\nmap\n"},
        ClaimCase{"OnlyTheRequest", {"_NET_SUPPORTING_WM_CHECK", "_NET_REQUEST_FRAME_EXTENTS"}, "ready\nmap\n"},
        ClaimCase{"Both", {"_NET_SUPPORTING_WM_CHECK", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"},
            "ready\nrequest\nmap\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The frame request goes to the root as EWMH sends client messages there,
// for the window manager whichever of the substructure's notices and
// redirection it selects: here one that selects the redirection alone.
TEST(FrameRequest, ReachesAWindowManagerThatOnlyRedirectsTheRoot)
{
    const XServer server;
    HostileClient manager(server.Name());
    const Window check = manager.CreateWindow();
    manager.SetSupportingWmCheckOf(check, check);
    manager.SetSupportingWmCheck(check);
    manager.SetSupported({"_NET_SUPPORTING_WM_CHECK", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"});
    manager.RedirectRootSubstructure();
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    const auto asking = manager.WaitForClientMessage("_NET_REQUEST_FRAME_EXTENTS", 10s);
    ASSERT_TRUE(asking) << "no frame request reached the window manager: " << Fate(*program);
    EXPECT_EQ(*asking, manager.FindWindowOf(program->Pid(), false));
}

// The CPU the process uses over a second, counted from now.
long TicksOverASecond(pid_t pid)
{
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(1s);
    return CpuTicks(pid) - before;
}

// --- openbox frozen while the program starts ------------------------------

// Sends the stopped window manager on, whatever the test's outcome.
struct Resumed {
    WindowManager& windowManager;
    ~Resumed() { windowManager.Resume(); }
};

// Whether a fresh connection to the display completes a round trip within
// 5 s; the window manager is sent on where it does not, and the connection
// then ends its wait.
bool ServesANewClient(const std::string& display, WindowManager& stopped)
{
    std::promise<void> served;
    auto done = served.get_future();
    std::thread client([&display, &served] {
        if (Display* connection = XOpenDisplay(display.c_str())) {
            XSync(connection, False);
            XCloseDisplay(connection);
        }
        served.set_value();
    });
    const bool inTime = done.wait_for(5s) == std::future_status::ready;
    if (!inTime)
        stopped.Resume();
    client.join();
    return inTime;
}

// Stops the window manager outside any server grab of its own (openbox
// grabs the server for moments): one stopped inside a grab would stop the
// server serving anyone else, the program and the test too. After each stop
// a fresh connection must complete a round trip; where it does not, the
// window manager is sent on, and stopped again.
::testing::AssertionResult FreezeOutsideAGrab(WindowManager& windowManager, const std::string& display)
{
    constexpr int attempts = 10;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!windowManager.Suspend(10s))
            return ::testing::AssertionFailure() << "the window manager was not seen stopped";
        if (ServesANewClient(display, windowManager))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the server served no new client at any of " << attempts << " stops";
}

TEST(FrozenWindowManager, ProgramSleepsUntilItWakesThenShowsItsWindow)
{
    const XServer server;
    WindowManager openbox(server);
    XConnection x(server.Name());
    const Resumed resumed{openbox};
    ASSERT_TRUE(FreezeOutsideAGrab(openbox, server.Name()));

    auto program = StartProgram({{"DISPLAY", server.Name()}});
    ASSERT_TRUE(Eventually([&] { return x.FindWindowOf(program->Pid(), false) != noWindow; }, 10s))
        << "the program made no window: " << Fate(*program);
    std::this_thread::sleep_for(500ms);
    // Waiting for a window manager that does not answer is sleeping: a loop
    // that polled would burn most of the second.
    EXPECT_LE(TicksOverASecond(program->Pid()), 1) << "while the window manager was frozen";
    ASSERT_FALSE(program->Wait(0ms)) << Fate(*program);

    openbox.Resume();
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window shown: " << Fate(*program);
    EXPECT_TRUE(Eventually([&] { return x.WmState(window) == 1; }, 10s)) << "openbox did not take the window on";
    Image frame;
    EXPECT_TRUE(WaitForAFrame(x, window, frame)) << Fate(*program);
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

// --- _NET_REQUEST_FRAME_EXTENTS never answered ----------------------------

struct SilentCase {
    const char* name;
    const char* nudge;
};

class SilentWindowManager : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentWindowManager, WaitIsBoundedAndSleepsThenTheWindowShows)
{
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"silent", GetParam().nudge});
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    ASSERT_TRUE(Eventually([&] { return x.FindWindowOf(program->Pid(), false) != noWindow; }, 10s))
        << "the program made no window: " << Fate(*program);
    std::this_thread::sleep_for(500ms);
    const long ticks = TicksOverASecond(program->Pid());
    // Once the window shows, the first frame's drawing counts too: the
    // second tells of the wait only while the window has not shown yet.
    if (x.FindWindowOf(program->Pid()) == noWindow) {
        EXPECT_LE(ticks, 1) << "while waiting for frame extents that never come";
    }

    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window shown: " << Fate(*program);
    Image frame;
    ASSERT_TRUE(WaitForAFrame(x, window, frame)) << Fate(*program);
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Nudges, SilentWindowManager,
    ::testing::Values(
        SilentCase{"PropertyNotifyMeanwhile", "property"}, SilentCase{"ClientMessageMeanwhile", "message"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- _NET_REQUEST_FRAME_EXTENTS answered late -----------------------------

TEST(LateFrameAnswer, IsNotWaitedForLongerThanAWindowManagerTakesToAnswer)
{
    // Window managers answer in milliseconds; one that takes a second is
    // not waited for, and the window is shown before the answer comes.
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"late", "1000"});
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window shown: " << Fate(*program);
    ASSERT_TRUE(Eventually([&] { return wm->Stdout().find("answer") != std::string::npos; }, 10s))
        << "the fake window manager saw " << wm->Stdout();
    EXPECT_EQ(wm->Stdout(), "ready\nrequest\nmap\nanswer\n") << "what the root saw, in order";
    Image frame;
    ASSERT_TRUE(WaitForAFrame(x, window, frame)) << Fate(*program);
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

// --- A window manager slower than the start-up's waits ---------------------

// As metacity on a loaded machine: the frame request answered, the window
// framed and its resize granted, each 400 ms after it was asked for, long
// after the program has shown its window and bound its context. The frame,
// learnt late, is fitted all the same, and once the window has its size
// the construction fills it.
TEST(SlowWindowManager, FrameLearntLateIsFittedAndTheConstructionFillsTheWindow)
{
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"framing", "400", "4", "6", "20", "8"});
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window shown: " << Fate(*program);
    const Rect fitted{0, 0, designedClientArea.width - 10, designedClientArea.height - 28};
    Rect client{};
    EXPECT_TRUE(Eventually(
        [&] {
            client = x.ClientArea(window);
            return (Rect{0, 0, client.width, client.height}) == fitted;
        },
        10s))
        << "the client area is " << client;
    Image frame;
    EXPECT_TRUE(Eventually(
        [&] {
            frame = x.Capture(window);
            return frame.width == fitted.width && frame.height == fitted.height && ShowsTheConstruction(frame);
        },
        10s))
        << "in the " << frame.width << "x" << frame.height << " window: " << ShowsTheConstruction(frame).message();
    EXPECT_EQ(program->Stderr(), "");
}

// --- The answer on its way as the window is mapped ------------------------

// The answer given, in the window manager's stead, as the GL context is
// made, after the context's round trip. Over a slow link (here one that
// holds it back 50 ms on its way) the answer can be given before the map
// and read after it: the program maps the window without waiting for it,
// and takes it once it comes, though it was given before the map; the
// window manager then sees the window mapped at its first size and resized
// to fit the frame after. Where the answer has come by the map, though it
// came long before it, the client is sized to fit it before the map, so
// that the window is shown at its size, and never mapped at another.
struct FrameAnswerCase {
    const char* name;
    std::chrono::milliseconds link;  // the link's delay each way; none without one
    const char* seen;                // what the root sees, in order
};

class FrameAnswer : public ::testing::TestWithParam<FrameAnswerCase> {};

TEST_P(FrameAnswer, IsNeitherWaitedForBeforeTheMapNorMissedAfterIt)
{
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"silent", "none"});
    std::optional<XLink> link;
    if (GetParam().link > std::chrono::milliseconds::zero())
        link.emplace(server.Name(), GetParam().link);
    XConnection x(server.Name());
    auto program =
        StartProgram({{"DISPLAY", link ? link->Name() : server.Name()}, {"LD_PRELOAD", PreloadWith(FRAME_ANSWER_PATH)},
            {"FRAME_ANSWER_DISPLAY", server.Name()}, {"FRAME_ANSWER", "4 6 20 8"}});
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window shown: " << Fate(*program);
    Image frame;
    ASSERT_TRUE(WaitForAFrame(x, window, frame)) << Fate(*program);
    const Rect client = x.ClientArea(window);
    EXPECT_EQ((Rect{0, 0, client.width, client.height}),
        (Rect{0, 0, designedClientArea.width - 10, designedClientArea.height - 28}))
        << "the client area is " << client;
    EXPECT_EQ(wm->Stdout(), GetParam().seen) << "what the root saw, in order";
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, FrameAnswer,
    ::testing::Values(FrameAnswerCase{"OnItsWayAtTheMap", 50ms, "ready\nrequest\nmap\nresize\n"},
        FrameAnswerCase{"ComeByTheMap", std::chrono::milliseconds::zero(), "ready\nrequest\nresize\nmap\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- A frame known, or one the client fits already -------------------------

// Under a window manager that frames the window (as metacity does), with
// the frame answered by the map (in its stead, as the GL context is made)
// or told only as it maps the window: the extents are read once, and the
// client is resized only where it does not fit them. Where the answer came
// by the map, the extents it sets again as it frames the window are not
// waited for nor read; a client that fits its frame (an empty one) is not
// resized to the size it has. What the window manager is asked, and the
// reads, are counted: none of them costs a wait of the program's own.
struct KnownFrameCase {
    const char* name;
    std::vector<std::string> windowManager;  // the fake window manager's mode
    const char* answer;                      // the answer given by the map; none if null
    int width, height;                       // the client area then
    const char* seen;                        // what the window manager was asked, in order
};

class KnownFrame : public ::testing::TestWithParam<KnownFrameCase> {};

TEST_P(KnownFrame, IsReadOnceAndTheClientResizedOnlyWhereItDoesNotFit)
{
    const KnownFrameCase& c = GetParam();
    const XServer server;
    auto wm = StartFakeWindowManager(server, c.windowManager);
    XConnection x(server.Name());
    Process::Environment environment{{"DISPLAY", server.Name()}};
    std::string preloads = EXTENTS_READS_PATH;
    if (c.answer) {
        preloads = std::string(FRAME_ANSWER_PATH) + ":" + preloads;
        environment.emplace("FRAME_ANSWER_DISPLAY", server.Name());
        environment.emplace("FRAME_ANSWER", c.answer);
    }
    environment.emplace("LD_PRELOAD", PreloadWith(preloads));
    auto program = StartProgram(environment);
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window shown: " << Fate(*program);
    Image frame;
    ASSERT_TRUE(WaitForAFrame(x, window, frame)) << Fate(*program);
    const Rect client = x.ClientArea(window);
    EXPECT_EQ((Rect{0, 0, client.width, client.height}), (Rect{0, 0, c.width, c.height}))
        << "the client area is " << client;
    EXPECT_EQ(wm->Stdout(), c.seen) << "what the window manager was asked, in order";
    EXPECT_EQ(program->Stdout(), "read\n") << "the reads of the window's _NET_FRAME_EXTENTS";
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Frames, KnownFrame,
    ::testing::Values(KnownFrameCase{"AnsweredByTheMap", {"framing", "0", "4", "6", "20", "8"}, "4 6 20 8", 545, 527,
                          "ready\nrequest\nconfigure\nmap\n"},
        KnownFrameCase{"EmptyAnsweredByTheMap", {"framing", "0", "0", "0", "0", "0"}, "0 0 0 0", 555, 555,
            "ready\nrequest\nmap\n"},
        KnownFrameCase{
            "EmptyToldAtTheMap", {"place", "555", "555", "0", "0", "0", "0"}, nullptr, 555, 555, "ready\nmap\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- _NET_FRAME_EXTENTS that cannot be ------------------------------------

struct ExtentsCase {
    const char* name;
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
};

class NonsenseFrameExtents : public ::testing::TestWithParam<ExtentsCase> {};

TEST_P(NonsenseFrameExtents, AreTakenAsNoFrame)
{
    const ExtentsCase& extents = GetParam();
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"extents", extents.left, extents.right, extents.top, extents.bottom});
    ExpectOpensAsOnABareServer(server);
}

INSTANTIATE_TEST_SUITE_P(Extents, NonsenseFrameExtents,
    ::testing::Values(ExtentsCase{"WiderThanTheWindow", "400", "400", "0", "0"},
        ExtentsCase{"TallerThanTheWindow", "0", "0", "400", "400"},
        ExtentsCase{"ExactlyAsWideAsTheWindow", "277", "278", "0", "0"},
        ExtentsCase{"ExactlyAsTallAsTheWindow", "0", "0", "278", "277"},
        ExtentsCase{"LeftNearIntMax", "0x7fffffff", "0", "0", "0"},
        ExtentsCase{"AllNearIntMax", "0x7fffffff", "0x7fffffff", "0x7fffffff", "0x7fffffff"},
        ExtentsCase{"TopAtTheLargestCardinal", "0", "0", "0xffffffff", "0"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Extents set before the frame is asked for -----------------------------

// _NET_FRAME_EXTENTS set on the window before the program asks for its
// frame, once the server has done the program's last request sent through
// XCB (its read of the check window), are no answer to the request: the
// window opens as on a bare server, under a window manager that never
// answers.
TEST(ExtentsBeforeTheRequest, AreNoAnswer)
{
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"silent", "none"});
    ASSERT_NO_FATAL_FAILURE(ExpectOpensAsOnABareServer(
        server, {{"LD_PRELOAD", PreloadWith(EARLY_EXTENTS_PATH)}, {"EARLY_EXTENTS", "30 30 30 30"}}));
    EXPECT_EQ(wm->Stdout(), "ready\nrequest\nmap\n") << "what the root saw, in order";
}

// --- A made-up size while the program waits for its frame -----------------

TEST(MadeUpSizeAtStartUp, IsNotTakenAsTheWindowsSize)
{
    // Anyone can send the window a ConfigureNotify; one sent as the window
    // manager is asked for the frame, and queued while the program waits
    // for it, tells nothing of the window's size.
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"lie", "300", "200"});
    ASSERT_NO_FATAL_FAILURE(ExpectOpensAsOnABareServer(server));
    EXPECT_EQ(wm->Stdout(), "ready\nrequest\nanswer\nmap\n") << "what the root saw, in order";
}

// --- Frames that are not what they seem -----------------------------------

// Waits for the program's window and its first frame.
void WaitForTheFirstFrame(XConnection& x, Process& program, Window& window, Image& frame)
{
    ASSERT_NE(window = WaitForWindow(x, program), noWindow) << "no window: " << Fate(program);
    ASSERT_TRUE(WaitForAFrame(x, window, frame)) << Fate(program);
}

// Starts the program under the fake window manager and waits for its first
// frame; the client area then.
void ExpectClientAreaUnder(const XServer& server, int width, int height)
{
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    Window window = noWindow;
    Image frame;
    ASSERT_NO_FATAL_FAILURE(WaitForTheFirstFrame(x, *program, window, frame));
    ASSERT_NE(x.TopLevelOf(window), window) << "the fake window manager did not frame the window";
    const Rect client = x.ClientArea(window);
    EXPECT_EQ(client.width, width) << "the client area is " << client;
    EXPECT_EQ(client.height, height) << "the client area is " << client;
    EXPECT_EQ((Rect{0, 0, frame.width, frame.height}), (Rect{0, 0, client.width, client.height}))
        << "the first frame's size";
    EXPECT_TRUE(ShowsTheConstruction(frame));
    EXPECT_EQ(program->Stderr(), "");
}

TEST(FrameWindowWithAShadow, IsNotTakenForTheFrame)
{
    // weston's window manager speaks EWMH, tells no extents and draws its
    // shadow in its frame window: the window keeps its designed size.
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"shadow", "32"});
    ExpectClientAreaUnder(server, designedClientArea.width, designedClientArea.height);
}

TEST(FrameToldAfterNoFrame, IsTheFrameTheWindowFits)
{
    // As awesome: no frame told as the window is taken on, something else
    // meanwhile, then the frame. The window is sized to the frame told last.
    const XServer server;
    auto wm = StartFakeWindowManager(server, {"settling", "4", "6", "20", "8"});
    ExpectClientAreaUnder(server, designedClientArea.width - 10, designedClientArea.height - 28);
}

// --- The size changed before the first paint ------------------------------

// A tiling window manager sizes a window as it maps it, and so can one that
// fits a new window to the screen, telling its frame as it does and granting
// what the window asks later. (Openbox on a screen too small for the window
// keeps it as it is: the window asks for its position as the user's.)
struct SizedCase {
    const char* name;
    std::vector<std::string> windowManager;  // the fake window manager's mode
    int width, height;                       // the size it gives at the map
};

class SizedBeforeTheFirstPaint : public ::testing::TestWithParam<SizedCase> {};

TEST_P(SizedBeforeTheFirstPaint, FirstFrameFillsTheWindowManagersSize)
{
    const XServer server;
    const auto sizer = StartFakeWindowManager(server, GetParam().windowManager);
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    Window window = noWindow;
    Image frame;
    ASSERT_NO_FATAL_FAILURE(WaitForTheFirstFrame(x, *program, window, frame));
    ASSERT_EQ((Rect{0, 0, frame.width, frame.height}), (Rect{0, 0, GetParam().width, GetParam().height}))
        << "the window manager's size did not hold";
    // The window is shown, at the window manager's size, before the context
    // is first bound: the viewport is that size, and the construction
    // fills the window.
    EXPECT_TRUE(ShowsTheConstruction(frame)) << "in the " << frame.width << "x" << frame.height << " window";
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizers, SizedBeforeTheFirstPaint,
    ::testing::Values(SizedCase{"TilingWmGrowsIt", {"tile", "800", "700"}, 800, 700},
        SizedCase{"TilingWmShrinksIt", {"tile", "400", "300"}, 400, 300},
        SizedCase{"FittingWmShrinksItAndTellsItsFrame", {"place", "500", "400", "4", "6", "20", "8"}, 500, 400}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
