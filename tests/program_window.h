// The program itself, started in a real window on a real X server (Xvfb),
// drawn by Mesa's software rasteriser, with no window manager or under
// openbox, and what the tests read of it.
#pragma once

#include "harness/probe.h"
#include "harness/process.h"
#include "harness/xserver.h"
#include "harness/xwindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline const std::string caption = "Фрактал - дописал (Снежинка Коха)";
constexpr Rgb black{0, 0, 0}, yellow{255, 255, 0}, magenta{255, 0, 255}, white{255, 255, 255};

std::unique_ptr<Process> StartProgram(
    const Process::Environment& environment, Process::ErrorOutput stderrFate = Process::ErrorOutput::Kept);

int LineCount(const std::string& text);

enum class WindowManagerKind { None, Openbox };
std::string Name(const ::testing::TestParamInfo<WindowManagerKind>& info);

// Starts a server, the window manager if asked for, and the program, and
// waits for its first frame.
class SnowflakeWindow : public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool underWindowManager() const { return GetParam() == WindowManagerKind::Openbox; }

    // Something yellow, and the same in two captures in a row.
    bool ShowsAFrame();
    // Waits for the window to show the first frame again.
    ::testing::AssertionResult ShowsTheFirstFrameAgain();

    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<Process> program;
    Window window = noWindow;
    Image first;
    Viewport viewport{};
};
