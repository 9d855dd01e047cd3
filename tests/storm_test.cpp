// The running program under floods of requests and when the window manager
// or the X server fails beneath it. Each test starts its own servers and
// bounds each wait.

#include "harness/eventually.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace std::chrono_literals;

namespace {

// Xlib keeps the entries of its event queue for reuse, never giving them
// back: after a burst it holds one for each event it read at once, about
// 224 bytes each with the allocator's overhead. Each storm is read to its
// end before the next begins (the picture is put right after it), so the
// queue never holds more than one storm: what it keeps levels off, while a
// leak grows with every storm.
constexpr long stormRequests = 10'000;
constexpr long eventQueueKept = stormRequests * 224;
constexpr long mebibyte = 1 << 20;
#ifdef PROGRAM_SANITIZED
// A sanitized program's resident memory is its sanitizer's allocator and
// shadow; the bounds are for the program as shipped, and two storms show
// it still answers.
constexpr bool boundsMemory = false;
constexpr int storms = 2;
#else
// Enough storms that a leak of 80 kB a storm (one paint or ten thousand
// events) outgrows what one storm's queue could add again. Unleaking, the
// program grew at most 1.4 MB over them (80 runs beside the whole suite);
// leaking 32 kB a paint, at least 4.1 MB.
constexpr bool boundsMemory = true;
constexpr int storms = 30;
#endif

TEST_P(SnowflakeWindow, ComesThroughExposeStormsUnchangedAndNoBigger)
{
    const long afterFirstFrame = ResidentBytes(program->Pid());
    long afterFirstStorm = 0;
    for (int storm = 1; storm <= storms; ++storm) {
        // The first storm reaches the program all at once, as on a machine
        // too busy to run it: Xlib's queue then holds the whole storm, the
        // most it ever keeps, and later storms find its entries waiting.
        const bool held = storm == 1;
        if (held) {
            ASSERT_TRUE(program->Suspend(10s)) << "the program was not seen stopped";
        }
        x->RequestRepaints(window, stormRequests);
        if (held)
            program->Resume();
        // Still answering: a picture spoilt after the storm is put right again.
        x->Scribble(window);
        x->RequestRepaint(window);
        ASSERT_TRUE(ShowsTheFirstFrameAgain()) << "after storm " << storm << " of 10,000 expose requests";
        const long resident = ResidentBytes(program->Pid());
        if (held) {
            afterFirstStorm = resident;
            if (boundsMemory) {
                EXPECT_LE(resident - afterFirstFrame, mebibyte + eventQueueKept)
                    << "grew from " << afterFirstFrame << " bytes after the first frame";
            }
        }
    }
    if (boundsMemory) {
        EXPECT_LE(ResidentBytes(program->Pid()) - afterFirstStorm, eventQueueKept)
            << "grew from " << afterFirstStorm << " bytes after the first storm, over " << storms - 1 << " more";
    }
}

TEST_P(SnowflakeWindow, ComesThroughAResizeStormUnchanged)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> width(50, 1200), height(50, 1000);
    for (int i = 0; i < 200; ++i)
        x->Resize(window, width(random), height(random));
    x->Resize(window, first.width, first.height);
    EXPECT_TRUE(ShowsTheFirstFrameAgain()) << "back at the first size after 200 resizes";
}

TEST_P(SnowflakeWindow, EndsWithOneLineWhenTheXServerDies)
{
    x.reset();  // the test's own connection would die with the server
    server->Kill();
    const auto killed = std::chrono::steady_clock::now();
    const auto status = program->Wait(2s);
    ASSERT_TRUE(status) << "still running 2 s after the X server died";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(2));
    EXPECT_EQ(DescribeStatus(*status), "exit 1");
    const std::string error = program->Stderr();
    EXPECT_EQ(LineCount(error), 1) << error;
    EXPECT_NE(error.find("koch-snowflake: lost the connection to the X server " + server->Name()), std::string::npos)
        << error;
    program.reset();  // its one line is what this test expects on stderr
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, SnowflakeWindow, ::testing::Values(WindowManagerKind::None, WindowManagerKind::Openbox), Name);

class UnderOpenbox : public SnowflakeWindow {};

TEST_P(UnderOpenbox, OutlivesTheWindowManagerDyingAndComingBack)
{
    windowManager->Kill();
    // The server hands the window back to the root window, still mapped.
    EXPECT_TRUE(Eventually([&] { return x->ChildOfRoot(window) && x->Viewable(window); }, 10s))
        << "the window went with the window manager";

    windowManager = std::make_unique<WindowManager>(*server);
    ASSERT_TRUE(
        Eventually([&] { return !x->ChildOfRoot(window) && x->WmState(window) == 1 && x->Viewable(window); }, 10s))
        << "the new window manager did not take the window on";
    EXPECT_EQ(x->Utf8Property(window, "_NET_WM_NAME"), caption);
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderOpenbox, ::testing::Values(WindowManagerKind::Openbox), Name);

}  // namespace
