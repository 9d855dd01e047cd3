// The size the GL reads for the program's window, asked of a real X server
// as the GL asks it: XGetGeometry, which this executable takes from the X11
// backend as the program does. Each case starts its own X server. Nothing
// here hands the cap other limits: the one before a context tells its own
// holds throughout (the GL's limits are handed over in binding_test).

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "gl_window_size.h"
#include "harness/xserver.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>

namespace {

// The largest drawable Mesa's software rasterisers draw into, a side.
constexpr unsigned softwareLimit = 16384;

struct Geometry {
    Status status = 0;
    Window root = None;
    int x = -1, y = -1;
    unsigned width = 0, height = 0, border = 0, depth = 0;
};

Geometry Ask(Display* display, Drawable drawable)
{
    Geometry g;
    g.status = XGetGeometry(display, drawable, &g.root, &g.x, &g.y, &g.width, &g.height, &g.border, &g.depth);
    return g;
}

// The errors of requests on windows that have gone are expected here.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

class GlWindowSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        XSetErrorHandler(IgnoreError);
        display = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override
    {
        GuardGlWindowSize(display, None, None);
        if (display)
            XCloseDisplay(display);
    }

    Window Make(unsigned width, unsigned height) const
    {
        return XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 20, width, height, 0, 0, 0);
    }

    XServer server{XServer::Glx::Off};
    Display* display = nullptr;
};

// --- A window that has gone -----------------------------------------------

// Both the window and its GLX drawable read as one pixel on the screen,
// and the read succeeds: the GL is never left with a size it did not get.
TEST_F(GlWindowSize, DestroyedWindowAndItsDrawableReadAsOnePixelThatIsThere)
{
    const Window window = Make(300, 200);
    const Window drawable = Make(300, 200);  // stands for the GLX drawable's id
    GuardGlWindowSize(display, window, drawable);
    XDestroyWindow(display, window);
    XDestroyWindow(display, drawable);
    XSync(display, False);
    for (const Window gone : {window, drawable}) {
        const Geometry g = Ask(display, gone);
        EXPECT_NE(g.status, 0) << "the failed read passed through for " << gone;
        EXPECT_EQ(g.root, DefaultRootWindow(display));
        EXPECT_EQ(std::pair(g.x, g.y), std::pair(0, 0));
        EXPECT_EQ(std::pair(g.width, g.height), std::pair(1U, 1U));
        EXPECT_EQ(g.border, 0U);
        EXPECT_EQ(g.depth, static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
    }
}

// --- The size held within the limits --------------------------------------

struct SizeCase {
    const char* name;
    unsigned width, height;
};

void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }

class HeldSize : public GlWindowSize, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HeldSize, IsTheServersWithinTheSoftwareLimitAndTheLimitPastIt)
{
    const SizeCase& size = GetParam();
    const Window window = Make(size.width, size.height);
    GuardGlWindowSize(display, window, None);
    const Geometry g = Ask(display, window);
    ASSERT_NE(g.status, 0);
    EXPECT_EQ(std::pair(g.width, g.height),
        std::pair(std::min(size.width, softwareLimit), std::min(size.height, softwareLimit)));
    EXPECT_EQ(std::pair(g.x, g.y), std::pair(10, 20)) << "the position is the server's";
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeldSize,
    ::testing::Values(SizeCase{"Small", 300, 200}, SizeCase{"AtTheLimit", softwareLimit, softwareLimit},
        SizeCase{"OneWiderThanTheLimit", softwareLimit + 1, 300},
        SizeCase{"OneTallerThanTheLimit", 300, softwareLimit + 1}, SizeCase{"LargestWindow", 32767, 32767}),
    [](const auto& test) { return std::string(test.param.name); });

// --- What is not guarded ----------------------------------------------------

// Other windows, the same window on another connection, and the window
// once it is no longer guarded: the server's answer, failures included.
TEST_F(GlWindowSize, EverythingElseGetsTheServersAnswer)
{
    const Window guarded = Make(32767, 20000);
    const Window other = Make(32767, 20000);
    GuardGlWindowSize(display, guarded, None);
    const Geometry otherWindow = Ask(display, other);
    EXPECT_EQ(std::pair(otherWindow.width, otherWindow.height), std::pair(32767U, 20000U)) << "another window";

    const std::unique_ptr<Display, int (*)(Display*)> second(XOpenDisplay(server.Name().c_str()), XCloseDisplay);
    ASSERT_NE(second, nullptr);
    const Geometry elsewhere = Ask(second.get(), guarded);
    EXPECT_EQ(std::pair(elsewhere.width, elsewhere.height), std::pair(32767U, 20000U)) << "another connection";

    GuardGlWindowSize(display, None, None);
    const Geometry unguarded = Ask(display, guarded);
    EXPECT_EQ(std::pair(unguarded.width, unguarded.height), std::pair(32767U, 20000U)) << "no longer guarded";
    XDestroyWindow(display, other);
    XSync(display, False);
    EXPECT_EQ(Ask(display, other).status, 0) << "a window that has gone, unguarded";
}

}  // namespace
