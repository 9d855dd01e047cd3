// The Windows program under Wine, on Xvfb under openbox: its caption and
// outer frame, its picture, repaints, how it ends, and that it sleeps. Wine
// draws the frame itself (Decorated=N in the tests' prefix), so the X window
// is the outer frame and the client area is a child window of Wine's.

#include "harness/eventually.h"
#include "harness/wine.h"
#include "program_window.h"
#include "run_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The Windows build's executable under test, as CTest names it.
std::string WindowsProgram()
{
    const char* path = std::getenv("WINDOWS_PROGRAM");
    return path ? path : "";
}

// Starts a server, openbox and the program under Wine, and waits for the
// program's first frame.
class WineWindow : public ::testing::Test, protected ProgramOnAServer {
protected:
    void SetUp() override
    {
        ASSERT_NE(prefix, nullptr);
        ASSERT_NE(WindowsProgram(), "") << "WINDOWS_PROGRAM names no executable";
        server = std::make_unique<XServer>();
        windowManager = std::make_unique<WindowManager>(*server);
        x = std::make_unique<XConnection>(server->Name());
        program = std::make_unique<Process>(
            WinePrefix::Command({"wine", WindowsProgram()}), prefix->Environment(server->Name()));
        ASSERT_NE(window = x->WaitForWindowOf(program->Pid(), 30s), noWindow)
            << "the program showed no window; stderr: " << program->Stderr();
        ASSERT_TRUE(
            Eventually([&] { return (client = FindClientWindow(server->Name(), window)).window != noWindow; }, 10s))
            << "Wine made no client window";
        ASSERT_TRUE(WaitForAFrame(*x, client.window, first));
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

    ::testing::AssertionResult ShowsTheFirstFrameAgain() { return ShowsTheFrameAgain(*x, client.window, first); }

    // Wine's child window that holds the client area.
    ClientWindow client;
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

TEST_F(WineWindow, FirstFrameShowsTheConstruction)
{
    for (const ScenePoint& point : scenePoints)
        EXPECT_TRUE(ProbeScenePoint(first, point)) << point;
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

// The frame Wine draws takes Wine's own fonts: Marlett for the caption
// buttons, Tahoma for the caption. The prefix holds them where Wine reads
// them, so the buttons are not drawn as the letters of another font.
TEST(WinePrefixFonts, HoldWinesFontsForTheFrame)
{
    ASSERT_NE(prefix, nullptr);
    for (const char* font : {"marlett.ttf", "tahoma.ttf", "tahomabd.ttf"}) {
        const std::filesystem::path path = std::filesystem::path(prefix->Path()) / "drive_c/windows/Fonts" / font;
        EXPECT_TRUE(std::filesystem::is_regular_file(path) && std::filesystem::file_size(path) > 0) << path;
    }
}

TEST_F(WineWindow, SleepsWhileNothingHappens) { EXPECT_TRUE(SleepsWhileNothingHappens(program->Pid())); }

}  // namespace
