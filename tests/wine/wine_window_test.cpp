// The Windows program under Wine, on Xvfb under openbox: its caption and
// outer frame, its picture, repaints, how it ends, and that it sleeps. Wine
// draws the frame itself (Decorated=N in the tests' prefix), so the X window
// is the outer frame and the client area is a child window of Wine's.

#include "harness/eventually.h"
#include "harness/probe.h"
#include "harness/scene.h"
#include "harness/wine.h"
#include "harness/xserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string caption = "Фрактал - дописал (Снежинка Коха)";
constexpr Rgb black{0, 0, 0}, yellow{255, 255, 0}, magenta{255, 0, 255}, white{255, 255, 255};

// The Windows build's executable under test, as CTest names it.
std::string WindowsProgram()
{
    const char* path = std::getenv("WINDOWS_PROGRAM");
    return path ? path : "";
}

// One prefix for the whole run: making one takes seconds. Each test waits
// for its server to end before the next starts.
WinePrefix* prefix = nullptr;

class PrefixEnvironment : public ::testing::Environment {
public:
    void SetUp() override { prefix = new WinePrefix(); }
    void TearDown() override
    {
        delete prefix;
        prefix = nullptr;
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrefixEnvironment);

// Starts a server, openbox and the program under Wine, and waits for the
// program's first frame.
class WineWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(prefix, nullptr);
        ASSERT_NE(WindowsProgram(), "") << "WINDOWS_PROGRAM names no executable";
        server = std::make_unique<XServer>();
        windowManager = std::make_unique<WindowManager>(*server);
        x = std::make_unique<XConnection>(server->Name());
        program = std::make_unique<Process>(
            std::vector<std::string>{"wine", WindowsProgram()}, prefix->Environment(server->Name()));
        ASSERT_NE(window = x->WaitForWindowOf(program->Pid(), 30s), noWindow)
            << "the program showed no window; stderr: " << program->Stderr();
        ASSERT_TRUE(
            Eventually([&] { return (client = FindClientWindow(server->Name(), window)).window != noWindow; }, 10s))
            << "Wine made no client window";
        ASSERT_TRUE(Eventually([&] { return ShowsAFrame(); }, 10s)) << "the window showed no frame";
        first = Capture();
        viewport = {first.width, first.height};
    }

    void TearDown() override
    {
        if (program) {
            program->Stop();
            EXPECT_EQ(program->Stderr(), "");
        }
        EXPECT_TRUE(prefix->WaitForServer(30s)) << "the Wine server did not end after the program";
    }

    Image Capture() { return x->Capture(client.window); }

    // Something yellow, and the same in two captures in a row.
    bool ShowsAFrame()
    {
        const Image image = Capture();
        if (std::find(image.pixels.begin(), image.pixels.end(), yellow) == image.pixels.end())
            return false;
        std::this_thread::sleep_for(50ms);
        return Capture() == image;
    }

    ::testing::AssertionResult ShowsTheFirstFrameAgain()
    {
        Image image;
        if (Eventually([&] { return (image = Capture()) == first; }, 10s))
            return ::testing::AssertionSuccess();
        return ProbeLowerLeft(image, first, 0) << " (" << image.width << "x" << image.height << " client area)";
    }

    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<Process> program;
    Window window = noWindow;
    ClientWindow client;
    Image first;
    Viewport viewport{};
};

TEST_F(WineWindow, HasItsCaptionAndStandsWhereItWasDesigned)
{
    EXPECT_EQ(x->Utf8Property(window, "_NET_WM_NAME"), caption);
    EXPECT_EQ(x->WmName(window), caption);
    // The outer frame, Wine's own: at (425, 140), 555 x 555.
    EXPECT_EQ(x->ClientArea(window), (Rect{425, 140, 555, 555}));
    // The client area lies inside it, framed on every side, with the caption
    // bar above; the viewport is the client area.
    EXPECT_GT(client.area.x, 0);
    EXPECT_GT(client.area.y, client.area.x) << "no caption bar above the client area";
    EXPECT_LT(client.area.x + client.area.width, 555);
    EXPECT_LT(client.area.y + client.area.height, 555);
}

struct ScenePoint {
    const char* what;
    double x, y;
    Rgb colour;
    int tolerance;
    // A horizontal line whose height in the viewport is a whole number of
    // pixels lies on the boundary between two rows, and the rasteriser
    // lights one of them: the row above or the one below it.
    bool onHorizontalLine = false;
};

std::ostream& operator<<(std::ostream& out, const ScenePoint& p)
{
    return out << p.what << " at (" << p.x << ", " << p.y << ')';
}

// Points of the construction and the colour each must show: the same
// picture as on X11, drawn by the system's GL through WGL.
const ScenePoint scenePoints[] = {
    {"top-left of the viewport", -0.98, 0.98, black, 0},
    {"bottom-right of the viewport", 0.98, -0.98, black, 0},
    {"inside the triangle", 0.0, 0.2, black, 0},
    {"middle of the bottom edge", 0.0, -0.5, black, 0},
    {"a piece of the bottom edge that no level removes", lastingBottomX, lastingBottomY, yellow, 0, true},
    // The bottom bump's green is 1/0 = +inf, clamped to 1.
    {"apex of the bottom edge's bump", 0.0, -0.961880, yellow, 3},
    {"apex of the left edge's bump", -0.804145, 0.430940, magenta, 3},
    {"apex of the right edge's bump", 0.804145, 0.430940, white, 3},
    {"where an inward bottom bump would rise", 0.0, -0.038120, black, 0},
};

// The probe at the point, or for a point on a horizontal line, at it or at
// the pixel below it.
::testing::AssertionResult ProbeScenePoint(const Image& image, const Viewport& viewport, const ScenePoint& point)
{
    const Pixel pixel = PixelAt(image.height, viewport, point.x, point.y);
    auto at = ProbePixel(image, pixel, point.colour, point.tolerance);
    if (at || !point.onHorizontalLine)
        return at;
    auto below = ProbePixel(image, {pixel.x, pixel.y + 1}, point.colour, point.tolerance);
    if (below)
        return below;
    return ::testing::AssertionFailure() << at.message() << "; and below it: " << below.message();
}

TEST_F(WineWindow, FirstFrameShowsTheConstruction)
{
    for (const ScenePoint& point : scenePoints)
        EXPECT_TRUE(ProbeScenePoint(first, viewport, point)) << point;
}

TEST_F(WineWindow, RepaintsTheSamePictureAfterAnExpose)
{
    x->Scribble(client.window);
    ASSERT_NE(Capture(), first) << "the scribble did not reach the client area";
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

TEST_F(WineWindow, RepaintsTheSamePictureAfterIconifyAndRestore)
{
    x->Iconify(window);
    ASSERT_TRUE(Eventually([&] { return x->WmState(window) == 3 && !x->Viewable(window); }, 10s))
        << "openbox did not iconify the window";
    x->Map(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

TEST_F(WineWindow, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    x->CloseThroughWindowManager(window);
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << "still running 20 s after the close";
    EXPECT_EQ(DescribeStatus(*status), "exit 0");
}

TEST_F(WineWindow, SleepsWhileNothingHappens)
{
    std::this_thread::sleep_for(200ms);
    const long before = CpuTicks(program->Pid());
    std::this_thread::sleep_for(1s);
    // A loop that polled would burn most of the second; one that blocks, none.
    EXPECT_LE(CpuTicks(program->Pid()) - before, 1);
}

}  // namespace
