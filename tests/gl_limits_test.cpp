// The window sized past what the GL can draw into, or at its limits and
// just past them: the window manager is told the limits, a window within
// them is painted, and one past them is said once and left unpainted until
// it is smaller; limits that make no sense are taken as none. And the GL's
// own reads of the window's size, which go through the program's answer.
// Each case starts its own X server.

#include "harness/eventually.h"
#include "harness/probe.h"
#include "hostile_client.h"
#include "hostile_run.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

// --- Sized beyond what can be drawn ---------------------------------------

struct HugeCase {
    const char* name;
    int width, height;
};

class HugeWindow : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeWindow, IsSaidOnceAndTheFirstSizeDrawsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // No window manager: the other client's resize goes straight through,
    // and the server exposes the window at its new size.
    x->Resize(window, GetParam().width, GetParam().height);
    for (int i = 0; i < 3; ++i) {
        x->RequestRepaint(window);
        ASSERT_FALSE(program->Wait(std::chrono::milliseconds(300)))
            << "after expose " << i + 1 << ": " << Fate(*program);
    }
    EXPECT_TRUE(IsOneProgramLine(program->Stderr()));

    x->Resize(window, first.width, first.height);
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
    EXPECT_TRUE(IsOneProgramLine(program->Stderr())) << "once back at the first size";
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeWindow,
    ::testing::Values(HugeCase{"LargestWindow", 32767, 32767}, HugeCase{"JustPastTheLimit", 32705, 32705}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Sized at the GL's limits, or just past them ---------------------------

// The GL made to tell smaller limits than Mesa's own, which it can draw
// into: a viewport of 701 x 603, or textures of 650 a side.
struct LimitCase {
    const char* name;
    const char* variable;
    const char* value;
    int maxWidth, maxHeight;  // the window the GL can draw into, then
    int width, height;        // the window's size
};

// Whether the program has handled all that was sent to it before, and
// painted where it would: it answers a ping as it reads it and paints once
// it has read all there is, so the second of two pings sent in turn is
// answered only after that paint.
bool HasCaughtUp(HostileClient& other, Window window)
{
    static long timestamp = 5000;
    for (int i = 0; i < 2; ++i) {
        other.SendPing(window, ++timestamp);
        if (!other.WaitForPong(timestamp, 10s))
            return false;
    }
    return true;
}

class AtTheGlLimits : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AtTheGlLimits, TheWindowManagerIsToldThemAndAWindowWithinIsPainted)
{
    const LimitCase& limit = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        Start(false, {{"LD_PRELOAD", PreloadWith(SMALL_GL_LIMITS_PATH)}, {limit.variable, limit.value}}));
    HostileClient other(server->Name());
    EXPECT_EQ(other.MaxSize(window), (std::pair{limit.maxWidth, limit.maxHeight})) << "WM_NORMAL_HINTS' maximum size";

    // No window manager: the size goes straight through.
    x->Resize(window, limit.width, limit.height);
    x->Scribble(window);
    x->RequestRepaint(window);
    const bool within = limit.width <= limit.maxWidth && limit.height <= limit.maxHeight;
    if (within) {
        // The picture keeps the viewport of the first binding, at the
        // lower-left; the rasteriser may shade it a level apart in a
        // framebuffer of another height.
        Image image;
        const auto painted = [&] { return static_cast<bool>(ProbeLowerLeft(image = x->Capture(window), first, 1)); };
        if (!Eventually(painted, 10s)) {
            ADD_FAILURE() << ProbeLowerLeft(image, first, 1).message() << "; " << Fate(*program);
        }
        EXPECT_EQ(program->Stderr(), "");
    } else {
        // The line is said as the paint is refused; a second paint says
        // nothing more.
        ASSERT_TRUE(Eventually([&] { return !program->Stderr().empty(); }, 10s)) << Fate(*program);
        ASSERT_TRUE(HasCaughtUp(other, window)) << Fate(*program);
        EXPECT_TRUE(ProbeUniform(x->Capture(window), {0, 0, limit.width, limit.height}, white))
            << "painted past the GL's limits";
        x->RequestRepaint(window);
        ASSERT_TRUE(HasCaughtUp(other, window)) << Fate(*program);
        EXPECT_TRUE(IsOneProgramLine(program->Stderr()));
    }
    EXPECT_FALSE(program->Wait(0ms)) << Fate(*program);
}

INSTANTIATE_TEST_SUITE_P(Limits, AtTheGlLimits,
    ::testing::Values(LimitCase{"AtTheViewportLimit", "SMALL_GL_VIEWPORT", "701x603", 701, 603, 701, 603},
        LimitCase{"OneWiderThanTheViewportLimit", "SMALL_GL_VIEWPORT", "701x603", 701, 603, 702, 603},
        LimitCase{"OneTallerThanTheViewportLimit", "SMALL_GL_VIEWPORT", "701x603", 701, 603, 701, 604},
        LimitCase{"AtTheTextureLimit", "SMALL_GL_TEXTURE", "650", 650, 650, 650, 650},
        LimitCase{"OneTallerThanTheTextureLimit", "SMALL_GL_TEXTURE", "650", 650, 650, 650, 651}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Limits that make no sense ---------------------------------------------

// A GL that tells no room on one side, or none at all, tells nothing
// about what it can draw into: no limit is known, none is told to the
// window manager, and the window is painted as on any GL.
struct NonsenseCase {
    const char* name;
    const char* variable;
    const char* value;
};

class NonsenseGlLimits : public ProgramOnItsOwnServer, public ::testing::WithParamInterface<NonsenseCase> {};

TEST_P(NonsenseGlLimits, AreTakenAsNoneAndTheWindowIsPainted)
{
    const NonsenseCase& limit = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        Start(false, {{"LD_PRELOAD", PreloadWith(SMALL_GL_LIMITS_PATH)}, {limit.variable, limit.value}}));
    HostileClient other(server->Name());
    EXPECT_EQ(other.MaxSize(window), std::nullopt) << "WM_NORMAL_HINTS' maximum size";
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Limits, NonsenseGlLimits,
    ::testing::Values(NonsenseCase{"NoViewportHeight", "SMALL_GL_VIEWPORT", "701x0"},
        NonsenseCase{"NoViewportWidth", "SMALL_GL_VIEWPORT", "0x603"},
        NonsenseCase{"NoTextures", "SMALL_GL_TEXTURE", "0"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- The GL's reads of the window's size ------------------------------------

// Mesa's software GLX reads the window's size with XGetGeometry as it
// binds the context after each swap. Each read must reach the program's
// own XGetGeometry (which holds the answer within what the GL can draw
// into) before Xlib's: a linker or a GL that went around it would leave
// the window's size unguarded. A library preloaded after the program's
// executable notes where each call that reaches it comes from.
class GlSizeReads : public ProgramOnItsOwnServer {
protected:
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(calls, ignored);
    }

    // Where each XGetGeometry call so far came from, in order.
    std::vector<std::string> Callers() const
    {
        std::vector<std::string> lines;
        std::ifstream in(calls);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    const std::string calls =
        ::testing::TempDir() + "geometry-calls-" + std::to_string(getpid()) + "-" + std::to_string(std::rand());
};

TEST_F(GlSizeReads, EachFrameReadsTheSizeThroughTheProgramsAnswer)
{
    ASSERT_NO_FATAL_FAILURE(
        Start(false, {{"LD_PRELOAD", PreloadWith(GEOMETRY_CALLS_PATH)}, {"GEOMETRY_CALLS", calls}}));
    std::size_t before = Callers().size();
    for (int repaint = 1; repaint <= 3; ++repaint) {
        x->Scribble(window);
        x->RequestRepaint(window);
        ASSERT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
        // The read of this frame's binding is made by the time its frame shows.
        const std::size_t now = Callers().size();
        EXPECT_GT(now, before) << "no read of the window's size for repaint " << repaint;
        before = now;
    }
    const std::vector<std::string> callers = Callers();
    const auto around = std::ranges::find_if(callers, [](const auto& c) { return c != "program"; });
    EXPECT_TRUE(around == callers.end()) << "read around the program's answer, by " << *around;
    EXPECT_EQ(program->Stderr(), "");
}

}  // namespace
