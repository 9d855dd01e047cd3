#include "program_window.h"

#include "harness/eventually.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

std::unique_ptr<Process> StartProgram(
    const Process::Environment& environment, Process::ErrorOutput stderrFate, const std::string& argv0)
{
    Process::Environment changes = environment;
    changes.emplace("LIBGL_ALWAYS_SOFTWARE", "1");
    // The program's lines in English, whatever the tests' own locale, unless
    // a test sets one.
    changes.emplace("LC_ALL", "C");
    // The sanitizer run keeps the GL driver loaded in the program until its
    // leak check, so that leaks inside the driver are reported by its name.
    if (const char* preload = std::getenv("PROGRAM_LD_PRELOAD"))
        changes.emplace("LD_PRELOAD", preload);
    // PROGRAM_UNDER_TEST names another build of the program to test, such
    // as the one a Debian package installed. Another argv[0] is given as a
    // shell's `exec -a` gives it: the same process, the program's
    // executable, under that name.
    const char* under_test = std::getenv("PROGRAM_UNDER_TEST");
    const std::string program = under_test ? under_test : PROGRAM_PATH;
    std::vector<std::string> command{program};
    if (!argv0.empty())
        command = {"bash", "-c", R"(exec -a "$0" "$1")", argv0, program};
    return std::make_unique<Process>(command, changes, std::vector<int>{}, stderrFate);
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string Name(const ::testing::TestParamInfo<WindowManagerKind>& info)
{
    return info.param == WindowManagerKind::None ? "BareX" : "Openbox";
}

bool ShowsAFrame(XConnection& x, Window window, Image& shown)
{
    const Image image = x.Capture(window);
    if (std::ranges::find(image.pixels, yellow) == image.pixels.end())
        return false;
    std::this_thread::sleep_for(50ms);
    if (x.Capture(window) != image)
        return false;
    // Not a third capture: a repaint may have begun since.
    shown = image;
    return true;
}

::testing::AssertionResult WaitForAFrame(XConnection& x, Window window, Image& frame, std::chrono::milliseconds timeout)
{
    if (Eventually([&] { return ShowsAFrame(x, window, frame); }, timeout))
        return ::testing::AssertionSuccess();
    frame = x.Capture(window);
    return ::testing::AssertionFailure() << "the window showed no frame (" << frame.width << "x" << frame.height
                                         << " captured)";
}

::testing::AssertionResult ShowsTheFrameAgain(XConnection& x, Window window, const Image& expected)
{
    Image image;
    if (Eventually([&] { return (image = x.Capture(window)) == expected; }, 10s))
        return ::testing::AssertionSuccess();
    return ProbeLowerLeft(image, expected, 0) << " (" << image.width << "x" << image.height << " window)";
}

::testing::AssertionResult SleepsWhileNothingHappens(pid_t pid)
{
    std::this_thread::sleep_for(200ms);
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(1s);
    const long used = CpuTicks(pid) - before;
    if (used <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << used << " clock ticks of CPU over a second of idling";
}

std::ostream& operator<<(std::ostream& out, const ScenePoint& p)
{
    return out << p.what << " at (" << p.x << ", " << p.y << ')';
}

const std::vector<ScenePoint> scenePoints = {
    // The background, outside the figure and inside it.
    {"top-left of the viewport", -0.98, 0.98, black, 0},
    {"bottom-right of the viewport", 0.98, -0.98, black, 0},
    {"inside the triangle", 0.0, 0.2, black, 0},
    // The bottom edge's middle third is painted out; other pieces stay.
    {"middle of the bottom edge", 0.0, -0.5, black, 0},
    {"a piece of the bottom edge that no level removes", lastingBottomX, lastingBottomY, yellow, 0},
    // The apexes of the three first bumps, outside the triangle. The bottom
    // one's green is 1/0 = +inf, clamped to 1; the left one's is negative.
    // A tip is where two 1-pixel lines meet at an angle: which pixel at it,
    // or next to it, they light depends on the viewport's size.
    {"apex of the bottom edge's bump", 0.0, -0.961880, yellow, 3, 1},
    {"apex of the left edge's bump", -0.804145, 0.430940, magenta, 3, 1},
    {"apex of the right edge's bump", 0.804145, 0.430940, white, 3, 1},
    // Where the bumps would stand had they been turned inward.
    {"where an inward bottom bump would rise", 0.0, -0.038120, black, 0},
};

::testing::AssertionResult ProbeScenePoint(const Image& picture, const ScenePoint& point)
{
    const Viewport viewport{picture.width, picture.height};
    std::vector<Pixel> pixels;
    for (const Pixel p : PixelsAt(picture.height, viewport, point.x, point.y))
        for (int dy = -point.reach; dy <= point.reach; ++dy)
            for (int dx = -point.reach; dx <= point.reach; ++dx)
                if (p.x + dx >= 0 && p.x + dx < picture.width && p.y + dy >= 0 && p.y + dy < picture.height)
                    pixels.push_back({p.x + dx, p.y + dy});
    return ProbeAnyPixel(picture, pixels, point.colour, point.tolerance);
}

::testing::AssertionResult ShowsTheConstruction(const Image& picture)
{
    for (const ScenePoint& point : scenePoints)
        if (auto probe = ProbeScenePoint(picture, point); !probe)
            return probe << " (" << point << ")";
    return ::testing::AssertionSuccess();
}

void SnowflakeWindow::SetUp()
{
    server = std::make_unique<XServer>();
    if (underWindowManager())
        windowManager = std::make_unique<WindowManager>(*server);
    x = std::make_unique<XConnection>(server->Name());
    program = StartProgram({{"DISPLAY", server->Name()}});
    ASSERT_NE(window = x->WaitForWindowOf(program->Pid(), 10s), noWindow)
        << "the program showed no window; stderr: " << program->Stderr();
    ASSERT_TRUE(Eventually([&] { return ShowsAFrame(*x, window, first); }, 10s)) << "the window showed no frame";
    viewport = {first.width, first.height};
}

void SnowflakeWindow::TearDown()
{
    if (program) {
        EXPECT_EQ(program->Stderr(), "");
    }
}

::testing::AssertionResult SnowflakeWindow::ShowsTheFirstFrameAgain() { return ShowsTheFrameAgain(*x, window, first); }
