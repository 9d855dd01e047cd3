#include "program_window.h"

#include "harness/eventually.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

std::unique_ptr<Process> StartProgram(const Process::Environment& environment, Process::ErrorOutput stderrFate)
{
    Process::Environment changes = environment;
    changes.emplace("LIBGL_ALWAYS_SOFTWARE", "1");
    // The sanitizer run keeps the GL driver loaded in the program until its
    // leak check, so that leaks inside the driver are reported by its name.
    if (const char* preload = std::getenv("PROGRAM_LD_PRELOAD"))
        changes.emplace("LD_PRELOAD", preload);
    return std::make_unique<Process>(std::vector<std::string>{PROGRAM_PATH}, changes, std::vector<int>{}, stderrFate);
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string Name(const ::testing::TestParamInfo<WindowManagerKind>& info)
{
    return info.param == WindowManagerKind::None ? "BareX" : "Openbox";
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
    ASSERT_TRUE(Eventually([&] { return ShowsAFrame(); }, 10s)) << "the window showed no frame";
    first = x->Capture(window);
    viewport = {first.width, first.height};
}

void SnowflakeWindow::TearDown()
{
    if (program) {
        EXPECT_EQ(program->Stderr(), "");
    }
}

bool SnowflakeWindow::ShowsAFrame()
{
    const Image image = x->Capture(window);
    if (std::find(image.pixels.begin(), image.pixels.end(), yellow) == image.pixels.end())
        return false;
    std::this_thread::sleep_for(50ms);
    return x->Capture(window) == image;
}

::testing::AssertionResult SnowflakeWindow::ShowsTheFirstFrameAgain()
{
    Image image;
    if (Eventually([&] { return (image = x->Capture(window)) == first; }, 10s))
        return ::testing::AssertionSuccess();
    return ProbeLowerLeft(image, first, 0) << " (" << image.width << "x" << image.height << " window)";
}
