// What a user sees of the program: its window, caption and picture, how it
// answers the window system, and how it ends. Pixels are read back from the
// X server.

#include "harness/eventually.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace {

TEST_P(SnowflakeWindow, HasItsCaptionAndStandsWhereItWasDesigned)
{
    EXPECT_EQ(x->Utf8Property(window, "_NET_WM_NAME"), caption);
    EXPECT_EQ(x->WmName(window), caption);

    // The outer frame: at (425, 140), 555 x 555, caption and borders included.
    const auto extents = x->FrameExtents(window);
    long left = 0, right = 0, top = 0, bottom = 0;
    if (underWindowManager()) {
        ASSERT_TRUE(extents) << "openbox set no _NET_FRAME_EXTENTS";
        std::tie(left, right, top, bottom) = std::tuple((*extents)[0], (*extents)[1], (*extents)[2], (*extents)[3]);
        EXPECT_GT(top, 0) << "openbox's frame has a title bar";
    }
    const Rect expected{425 + int(left), 140 + int(top), 555 - int(left + right), 555 - int(top + bottom)};
    EXPECT_EQ(x->ClientArea(window), expected);
    // The viewport is the client area as it was when the context was bound.
    EXPECT_EQ(first.width, expected.width);
    EXPECT_EQ(first.height, expected.height);
}

// The pixel format is the first GLX offers, and a window's visual is fixed
// when it is made: the window is made with that configuration's visual.
TEST_P(SnowflakeWindow, HasTheVisualOfTheFirstConfigurationForWindows)
{
    // The first configuration a bare GLX client finds for such a window.
    Process bare({BARE_GLX_WINDOW_PATH, "--visual"}, {{"DISPLAY", server->Name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    ASSERT_TRUE(bare.Wait(10s)) << "the bare GLX client did not end";
    const unsigned long visual = std::strtoul(bare.Stdout().c_str(), nullptr, 10);
    ASSERT_NE(visual, 0U) << "GLX offers no configuration for windows: " << bare.Stderr();
    EXPECT_EQ(x->VisualOf(window), visual);
}

TEST_P(SnowflakeWindow, FirstFrameShowsTheConstruction)
{
    for (const ScenePoint& point : scenePoints)
        EXPECT_TRUE(ProbeScenePoint(first, point)) << point;
}

TEST_P(SnowflakeWindow, RepaintsTheSamePictureAfterAnExpose)
{
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

// Once the first frame is up, the window's background is the picture itself:
// what the server fills in before an expose is no flash of grey.
TEST_P(SnowflakeWindow, ShowsNoBackgroundOverTheFrame)
{
    x->ClearToBackground(window);
    EXPECT_EQ(x->Capture(window), first) << ProbeLowerLeft(x->Capture(window), first, 0).message();
}

TEST_P(SnowflakeWindow, RepaintsTheSamePictureAfterIconifyAndRestore)
{
    if (underWindowManager()) {
        x->Iconify(window);
        ASSERT_TRUE(Eventually([&] { return x->WmState(window) == 3 && !x->Viewable(window); }, 10s))
            << "openbox did not iconify the window";
    } else {
        // Without a window manager, iconifying is the window being unmapped.
        x->Unmap(window);
    }
    x->Map(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

TEST_P(SnowflakeWindow, PictureKeepsItsSizeAtTheLowerLeftWhenTheWindowGrows)
{
    // In a taller drawable the rasteriser rounds the interpolated colours a
    // level differently here and there; which pixels are lit stays the same.
    constexpr int tolerance = 1;
    const auto grown = [&](const Image& image) {
        return image.width > first.width && image.height > first.height && ProbeLowerLeft(image, first, tolerance) &&
            ProbeUniform(image, {0, 0, image.width, image.height - first.height}, black) &&
            ProbeUniform(image, {first.width, 0, image.width - first.width, image.height}, black);
    };
    Image image;
    x->Resize(window, 800, 700);
    EXPECT_TRUE(Eventually([&] { return grown(image = x->Capture(window)); }, 10s))
        << "resized to " << image.width << "x" << image.height << ": "
        << ProbeLowerLeft(image, first, tolerance).message();

    x->Resize(window, first.width, first.height);
    EXPECT_TRUE(ShowsTheFirstFrameAgain()) << "back at the first size";

    if (underWindowManager()) {
        x->Maximise(window);
        EXPECT_TRUE(Eventually([&] { return grown(image = x->Capture(window)) && image.width > 800; }, 10s))
            << "maximised to " << image.width << "x" << image.height << ": "
            << ProbeLowerLeft(image, first, tolerance).message();
    }
}

TEST_P(SnowflakeWindow, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    if (underWindowManager())
        x->CloseThroughWindowManager(window);
    else
        x->SendDeleteWindow(window);
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running 10 s after the close";
    EXPECT_EQ(DescribeStatus(*status), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, SnowflakeWindow, ::testing::Values(WindowManagerKind::None, WindowManagerKind::Openbox), Name);

struct NoDisplayCase {
    const char* name;
    std::optional<std::string> display;
};

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutDisplay, SaysSoInOneLineAndExitsWithStatusOne)
{
    auto program = StartProgram({{"DISPLAY", GetParam().display}});
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_EQ(DescribeStatus(*status), "exit 1");
    const std::string error = program->Stderr();
    EXPECT_EQ(LineCount(error), 1) << error;
    EXPECT_NE(error.find("koch-snowflake: "), std::string::npos) << error;
    std::string lower = error;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(lower.find("display"), std::string::npos) << "the line should name the display: " << error;
}

INSTANTIATE_TEST_SUITE_P(Displays, WithoutDisplay,
    ::testing::Values(NoDisplayCase{"DisplayUnset", std::nullopt}, NoDisplayCase{"NoServerOnTheDisplay", ":65000"}),
    [](const auto& test) { return std::string(test.param.name); });

// An X server without GLX: no GL context can be had.
TEST(WithoutGlx, WindowStillOpensAndTheProgramSaysDrawingIsUnavailable)
{
    const XServer server(XServer::Glx::Off);
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}});
    Window window = noWindow;
    ASSERT_NE(window = x.WaitForWindowOf(program->Pid(), 10s), noWindow) << "no window; stderr: " << program->Stderr();
    EXPECT_EQ(x.Utf8Property(window, "_NET_WM_NAME"), caption);
    EXPECT_EQ(x.ClientArea(window), (Rect{425, 140, 555, 555}));
    // Never painted, it shows the form's colour: the button-face grey.
    const Image unpainted = x.Capture(window);
    EXPECT_TRUE(ProbeUniform(unpainted, {0, 0, unpainted.width, unpainted.height}, {240, 240, 240}));

    // Paint requests still come and are answered, drawing nothing.
    x.RequestRepaint(window);
    EXPECT_FALSE(program->Wait(500ms)) << "the program ended";

    x.SendDeleteWindow(window);
    const auto status = program->Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(DescribeStatus(*status), "exit 0");
    const std::string error = program->Stderr();
    EXPECT_EQ(LineCount(error), 1) << error;
    EXPECT_NE(error.find("drawing is unavailable"), std::string::npos) << error;
    EXPECT_NE(error.find("GLX"), std::string::npos) << "the line should say why: " << error;
}

}  // namespace
