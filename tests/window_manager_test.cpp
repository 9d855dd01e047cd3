// The program's window under the window managers of Debian's desktops:
// its caption, where its frame stands, and its picture, under each.

#include "harness/eventually.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct WindowManagerCase {
    const char* name;
    WindowManager::Kind kind;
    // Whether it sets _NET_FRAME_EXTENTS on the windows it frames; the
    // others tell their frame only by their frame window.
    bool setsFrameExtents;
};

// Names the case in gtest's messages.
void PrintTo(const WindowManagerCase& c, std::ostream* out) { *out << c.name; }

using Kind = WindowManager::Kind;
// The first five tell the frame before the window is mapped (they answer
// _NET_REQUEST_FRAME_EXTENTS); the others only once they have framed it.
const WindowManagerCase windowManagers[] = {
    {"Openbox", Kind::Openbox, true},
    {"IceWM", Kind::Icewm, true},
    {"Xfwm4", Kind::Xfwm4, true},
    {"JWM", Kind::Jwm, true},
    {"Metacity", Kind::Metacity, true},
    {"Fluxbox", Kind::Fluxbox, true},
    {"Twm", Kind::Twm, false},
    {"Fvwm", Kind::Fvwm, true},
    {"Awesome", Kind::Awesome, true},
};

// Starts a server, the window manager and the program, and waits for the
// program's first frame.
class UnderWindowManager : public ::testing::TestWithParam<WindowManagerCase>, protected ProgramOnAServer {
protected:
    void SetUp() override
    {
        server = std::make_unique<XServer>();
        windowManager = std::make_unique<WindowManager>(*server, GetParam().kind);
        x = std::make_unique<XConnection>(server->Name());
        program = StartProgram({{"DISPLAY", server->Name()}});
        ASSERT_NE(window = x->WaitForWindowOf(program->Pid(), 10s), noWindow)
            << "the program showed no window; stderr: " << program->Stderr();
        ASSERT_TRUE(Eventually([&] { return ShowsAFrame(*x, window, first); }, 10s)) << "the window showed no frame";
    }

    void TearDown() override
    {
        if (program) {
            EXPECT_EQ(program->Stderr(), "");
        }
    }
};

// What the user sees as the window, frame included, in root coordinates:
// the client area grown by _NET_FRAME_EXTENTS where the window manager sets
// them (its frame window may reach further, with borders that are not
// drawn), else the frame window itself.
Rect OuterFrame(XConnection& x, Window window, bool setsFrameExtents)
{
    const Rect client = x.ClientArea(window);
    const auto extents = x.FrameExtents(window);
    if (!setsFrameExtents || !extents)
        return x.OuterArea(x.TopLevelOf(window));
    const auto [left, right, top, bottom] = *extents;
    return {
        client.x - int(left), client.y - int(top), client.width + int(left + right), client.height + int(top + bottom)};
}

// Waits for the window's frame to stand at its designed place, the window
// manager may still be placing it; the frame then.
Rect PlacedFrame(XConnection& x, Window window, bool setsFrameExtents)
{
    Rect outer{};
    EXPECT_TRUE(Eventually(
        [&] {
            outer = OuterFrame(x, window, setsFrameExtents);
            return outer.x == 425 && outer.y == 140;
        },
        2s))
        << "the frame's top-left is at (" << outer.x << ", " << outer.y << "), not (425, 140); the frame is " << outer;
    return outer;
}

// Whether the outer rectangle holds the inner one whole.
bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
        inner.y + inner.height <= outer.y + outer.height;
}

TEST_P(UnderWindowManager, HasItsCaptionAndItsFrameStandsWhereItWasDesigned)
{
    EXPECT_EQ(x->Utf8Property(window, "_NET_WM_NAME"), caption);
    EXPECT_EQ(x->WmName(window), caption);

    const Window frame = x->TopLevelOf(window);
    ASSERT_NE(frame, window) << GetParam().name << " did not frame the window";
    if (GetParam().setsFrameExtents) {
        ASSERT_TRUE(x->FrameExtents(window)) << GetParam().name << " set no _NET_FRAME_EXTENTS";
    }

    // The window manager may still be placing the frame when the first
    // picture shows.
    const Rect outer = PlacedFrame(*x, window, GetParam().setsFrameExtents);
    EXPECT_TRUE(Contains(x->OuterArea(frame), outer))
        << "_NET_FRAME_EXTENTS tell a frame of " << outer << " beyond the frame window's " << x->OuterArea(frame);

    EXPECT_EQ(outer.width, 555) << "the frame is " << outer;
    EXPECT_EQ(outer.height, 555) << "the frame is " << outer;
    // The viewport is the client area as it was when the context was
    // bound, and it is still: 555 x 555 less the frame.
    const Rect client = x->ClientArea(window);
    EXPECT_EQ(first.width, client.width);
    EXPECT_EQ(first.height, client.height);
}

TEST_P(UnderWindowManager, FirstFrameShowsTheConstruction)
{
    // The viewport is the client area as it was when the context was bound.
    for (const ScenePoint& point : scenePoints)
        EXPECT_TRUE(ProbeScenePoint(first, point)) << point;
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderWindowManager, ::testing::ValuesIn(windowManagers),
    [](const auto& test) { return std::string(test.param.name); });

// The program on a server without GLX, under each window manager: it says
// why it cannot draw, and its window is framed as with GLX.
class WithoutGlxUnderWindowManager : public ::testing::TestWithParam<WindowManagerCase>, protected ProgramOnAServer {
protected:
    void SetUp() override
    {
        server = std::make_unique<XServer>(XServer::Glx::Off);
        windowManager = std::make_unique<WindowManager>(*server, GetParam().kind);
        x = std::make_unique<XConnection>(server->Name());
        program = StartProgram({{"DISPLAY", server->Name()}});
        ASSERT_NE(window = x->WaitForWindowOf(program->Pid(), 10s), noWindow)
            << "the program showed no window; stderr: " << program->Stderr();
    }
};

TEST_P(WithoutGlxUnderWindowManager, ItsFrameStandsWhereItWasDesigned)
{
    ASSERT_TRUE(Eventually([&] { return x->TopLevelOf(window) != window; }, 10s))
        << GetParam().name << " did not frame the window";
    // With no picture to wait for, the frame is waited for whole: the
    // program sizes the client to fit once the window manager has framed it.
    Rect outer{};
    EXPECT_TRUE(Eventually(
        [&] {
            outer = OuterFrame(*x, window, GetParam().setsFrameExtents);
            return outer == Rect{425, 140, 555, 555};
        },
        5s))
        << "the frame is " << outer;
    EXPECT_TRUE(Eventually(
        [&] {
            return program->Stderr() ==
                "koch-snowflake: drawing is unavailable: no OpenGL context for the window: the X server has no GLX "
                "extension\n";
        },
        10s))
        << program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WithoutGlxUnderWindowManager, ::testing::ValuesIn(windowManagers),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
