// Other clients doing to the program's window what they should not: stray
// selection requests and drag-and-drop messages, made-up structure notices,
// destroying it or resizing it while it paints; a window manager's ping; and
// what the program must not do unasked: repaint. Each case starts its own X
// server.

#include "harness/eventually.h"
#include "harness/probe.h"
#include "hostile_client.h"
#include "hostile_run.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

// --- Messages the window was never meant to get --------------------------

// Sends the program nothing more, then spoils its picture and asks for it
// again: a program that came through shows it as before.
::testing::AssertionResult KeepsDrawing(XConnection& x, Window window, const Image& first, Process& program)
{
    if (program.Wait(500ms))
        return ::testing::AssertionFailure() << "the program ended: " << Fate(program);
    x.Scribble(window);
    x.RequestRepaint(window);
    return ShowsTheFrameAgain(x, window, first) << "; " << Fate(program);
}

struct SelectionCase {
    const char* name;
    const char* target;  // nullptr: an atom id the server never handed out
    bool bogusProperty;
    bool requestorGone;
};

class StraySelectionRequest : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(StraySelectionRequest, IsIgnoredAndTheProgramKeepsDrawing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const SelectionCase& request = GetParam();
    HostileClient hostile(server->Name());
    const Window requestor = hostile.CreateWindow();
    if (request.requestorGone)
        hostile.DestroyWindow(requestor);
    // Atom ids far beyond any the server has handed out.
    const unsigned long target = request.target ? hostile.Intern(request.target) : 0x1fffff00UL;
    const unsigned long property = request.bogusProperty ? 0x1fffff01UL : hostile.Intern("HOSTILE_SELECTION");
    hostile.SendSelectionRequest(window, requestor, target, property);
    EXPECT_TRUE(KeepsDrawing(*x, window, first, *program));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Requests, StraySelectionRequest,
    ::testing::Values(SelectionCase{"ForUtf8String", "UTF8_STRING", false, false},
        SelectionCase{"ForString", "STRING", false, false},
        SelectionCase{"ForTargetsFromAGoneWindow", "TARGETS", false, true},
        SelectionCase{"ForTargetsIntoABogusProperty", "TARGETS", true, false},
        SelectionCase{"ForUtf8StringFromAGoneWindow", "UTF8_STRING", false, true},
        SelectionCase{"ForABogusTarget", nullptr, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

struct DragCase {
    const char* name;
    std::vector<const char*> messages;
    bool typeList;  // XdndEnter says the source lists its types in a property
};

class StrayDragAndDrop : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<DragCase> {};

TEST_P(StrayDragAndDrop, FromAGoneSourceIsIgnoredAndTheProgramKeepsDrawing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient hostile(server->Name());
    const Window source = hostile.CreateWindow();
    hostile.DestroyWindow(source);
    for (const char* message : GetParam().messages)
        hostile.SendXdnd(window, message, source, GetParam().typeList);
    EXPECT_TRUE(KeepsDrawing(*x, window, first, *program));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Drags, StrayDragAndDrop,
    ::testing::Values(DragCase{"EnterWithATypeList", {"XdndEnter"}, true},
        DragCase{"EnterThenPosition", {"XdndEnter", "XdndPosition"}, false},
        DragCase{"EnterThenDrop", {"XdndEnter", "XdndDrop"}, false},
        DragCase{"PositionAlone", {"XdndPosition"}, false}),
    [](const auto& test) { return std::string(test.param.name); });

// --- The window destroyed by another client -------------------------------

struct DestroyCase {
    const char* name;
    int repaintsBefore;
};

class DestroyedWindow : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyedWindow, EndsTheProgramWithOneLineAndStatusOne)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient hostile(server->Name());
    x->RequestRepaints(window, GetParam().repaintsBefore);
    hostile.DestroyWindow(window);
    const auto status = program->Wait(5s);
    ASSERT_TRUE(status) << "still running 5 s after its window was destroyed; stderr: " << program->Stderr();
    EXPECT_EQ(DescribeStatus(*status), "exit 1");
    EXPECT_TRUE(IsOneProgramLine(program->Stderr()));
}

INSTANTIATE_TEST_SUITE_P(Moments, DestroyedWindow,
    ::testing::Values(DestroyCase{"WhileIdle", 0}, DestroyCase{"AmidRepaints", 200}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Structure notices another client made up ----------------------------

enum class Notice { Destroyed, Configured };

struct NoticeCase {
    const char* name;
    Notice notice;
    int width, height;  // a configure notice's size
};

class MadeUpNotice : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(MadeUpNotice, IsIgnoredAndTheProgramKeepsDrawing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient hostile(server->Name());
    const NoticeCase& notice = GetParam();
    if (notice.notice == Notice::Destroyed)
        hostile.SendMadeUpDestroyNotify(window);
    else
        hostile.SendMadeUpConfigureNotify(window, notice.width, notice.height);
    EXPECT_TRUE(KeepsDrawing(*x, window, first, *program));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Notices, MadeUpNotice,
    ::testing::Values(NoticeCase{"DestroyNotify", Notice::Destroyed, 0, 0},
        NoticeCase{"ConfigureNotifyWideAndLow", Notice::Configured, 20000, 100},
        NoticeCase{"ConfigureNotifyAtTheLargestSize", Notice::Configured, 65535, 65535}),
    [](const auto& test) { return std::string(test.param.name); });

// --- WM_PROTOCOLS in another format -----------------------------------------

// The window manager's protocol messages are of 32-bit items (ICCCM
// 4.2.8): one of 8- or 16-bit items that holds the bytes of WM_DELETE_WINDOW
// is not a close.
class ProtocolsMessageOfAnotherFormat : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<int> {};

TEST_P(ProtocolsMessageOfAnotherFormat, IsIgnoredAndTheProgramKeepsDrawing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient hostile(server->Name());
    hostile.SendProtocolsMessage(window, "WM_DELETE_WINDOW", GetParam());
    EXPECT_TRUE(KeepsDrawing(*x, window, first, *program));
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, ProtocolsMessageOfAnotherFormat, ::testing::Values(8, 16),
    [](const auto& test) { return "Format" + std::to_string(test.param); });

// --- The window manager's ping ----------------------------------------------

class Ping : public ProgramOnItsOwnServer {};

TEST_F(Ping, IsAnsweredOnTheRootNamingTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient wm(server->Name());
    for (const long timestamp : {1000L, 1001L}) {
        wm.SendPing(window, timestamp);
        const auto pong = wm.WaitForPong(timestamp, 10s);
        ASSERT_TRUE(pong) << "no answer to the ping at " << timestamp << " within 10 s: " << Fate(*program);
        EXPECT_EQ(pong->window, wm.Root()) << "the answer's window";
        EXPECT_EQ(pong->data[0], static_cast<long>(wm.Intern("_NET_WM_PING")));
        EXPECT_EQ(pong->data[2], static_cast<long>(window)) << "the window the answer names";
    }
    EXPECT_EQ(program->Stderr(), "");
}

// --- Resized by another client while it paints --------------------------

// A client resizing the window as fast as it can while exposing it: the
// program paints at a size it has learnt, while the GL reads the size again
// from the server, which may by then be another. Sizes by turns within and
// far past what the GL can draw into, or at random up to the largest an X
// window can have.
enum class Sizes { ByTurns, Random };

struct RaceCase {
    const char* name;
    Sizes sizes;
};

class ResizeRace : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(ResizeRace, NeverCrashesTheProgramAndTheFirstSizeDrawsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> side(1, 65535);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int turn = 0; std::chrono::steady_clock::now() < until && !program->Wait(0ms); ++turn) {
        const bool large = turn % 2 == 1;
        if (GetParam().sizes == Sizes::ByTurns)
            x->Resize(window, large ? 65535 : 500, large ? 65535 : 500);
        else
            x->Resize(window, side(random), side(random));
        x->RequestRepaint(window);
    }
    // Last, too large for certain: said by now, and said once.
    x->Resize(window, 65535, 65535);
    x->RequestRepaint(window);
    Eventually([&] { return !program->Stderr().empty(); }, 10s);
    ASSERT_FALSE(program->Wait(0ms)) << Fate(*program);
    EXPECT_TRUE(IsOneProgramLine(program->Stderr())) << "the size said once";

    x->Resize(window, first.width, first.height);
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
}

INSTANTIATE_TEST_SUITE_P(Races, ResizeRace,
    ::testing::Values(RaceCase{"ByTurnsWithTheLargest", Sizes::ByTurns}, RaceCase{"AtRandom", Sizes::Random}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Painting only when asked ---------------------------------------------

enum class Nudge { PointerMotion, PropertyChange, Focus };

struct NudgeCase {
    const char* name;
    Nudge nudge;
};

class UnaskedRepaint : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(UnaskedRepaint, NeverComesWithoutAnExpose)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient other(server->Name());
    x->Scribble(window);
    const Image scribbled = x->Capture(window);
    switch (GetParam().nudge) {
    case Nudge::PointerMotion:
        other.MovePointerAcross(window, first.width, first.height);
        break;
    case Nudge::PropertyChange:
        other.TouchProperty(window);
        break;
    case Nudge::Focus:
        other.Focus(window);
        break;
    }
    // A repaint the events brought would have come by now; none may.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(ProbeUniform(x->Capture(window), {0, 0, first.width, first.height}, scribbled.At(0, 0)))
        << "the scribble was painted over";
    // The program was reading its events all along: an expose is answered.
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Nudges, UnaskedRepaint,
    ::testing::Values(NudgeCase{"PointerMotion", Nudge::PointerMotion},
        NudgeCase{"PropertyChange", Nudge::PropertyChange}, NudgeCase{"FocusChange", Nudge::Focus}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
