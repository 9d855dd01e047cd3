// The program itself, started in a real window on a real X server (Xvfb),
// drawn by Mesa's software rasteriser, with no window manager or under
// openbox, and what the tests read of it.
#pragma once

#include "harness/probe.h"
#include "harness/process.h"
#include "harness/xserver.h"
#include "harness/xwindow.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline const std::string caption = "Фрактал - дописал (Снежинка Коха)";
constexpr Rgb black{0, 0, 0}, yellow{255, 255, 0}, magenta{255, 0, 255}, white{255, 255, 255};

// The program, with those environment changes; started as argv0 where one
// is given.
std::unique_ptr<Process> StartProgram(const Process::Environment& environment,
    Process::ErrorOutput stderrFate = Process::ErrorOutput::Kept, const std::string& argv0 = "");

int LineCount(const std::string& text);

// Something yellow in the window, and the same in two captures in a row;
// sets `shown` to that picture.
bool ShowsAFrame(XConnection& x, Window window, Image& shown);

// Waits for the window to show a frame, as ShowsAFrame has it; the frame is
// kept.
::testing::AssertionResult WaitForAFrame(
    XConnection& x, Window window, Image& frame, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits for the window to show exactly that frame again.
::testing::AssertionResult ShowsTheFrameAgain(XConnection& x, Window window, const Image& expected);

// Over a second of idling the process uses no CPU: a loop that polled would
// burn most of it.
::testing::AssertionResult SleepsWhileNothingHappens(pid_t pid);

// A point of the construction, in the GL's normalized device coordinates,
// and the colour it must show.
struct ScenePoint {
    const char* what;
    double x, y;
    Rgb colour;
    int tolerance;
    // How many pixels away from it, across or down, the colour may show
    // instead.
    int reach = 0;
};
std::ostream& operator<<(std::ostream& out, const ScenePoint& p);
extern const std::vector<ScenePoint> scenePoints;
// The point shows its colour in a picture whose viewport fills it.
::testing::AssertionResult ProbeScenePoint(const Image& picture, const ScenePoint& point);
// Every point of the construction does; the first that does not is named.
::testing::AssertionResult ShowsTheConstruction(const Image& picture);

// What a test holds of the program running on a server of its own: the
// server, the window manager if any, the test's connection, the program,
// its window and its first frame.
struct ProgramOnAServer {
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<Process> program;
    Window window = noWindow;
    Image first;
};

enum class WindowManagerKind { None, Openbox };
std::string Name(const ::testing::TestParamInfo<WindowManagerKind>& info);

// Starts a server, the window manager if asked for, and the program, and
// waits for its first frame.
class SnowflakeWindow : public ::testing::TestWithParam<WindowManagerKind>, protected ProgramOnAServer {
protected:
    void SetUp() override;
    void TearDown() override;

    bool underWindowManager() const { return GetParam() == WindowManagerKind::Openbox; }

    // Waits for the window to show the first frame again.
    ::testing::AssertionResult ShowsTheFirstFrameAgain();

    Viewport viewport{};
};
