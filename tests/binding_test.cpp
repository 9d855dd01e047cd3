// The GL binding on a real window and a real context (Xvfb, Mesa), driven
// from inside the process: what a context's first binding sets up, and
// what releasing it leaves. The GL here tells smaller limits than Mesa's
// own, so that the size it reads for the window is seen held to them.

#include "harness/xserver.h"
#include "harness/xwindow.h"
#include "platform/forms.h"
#include "platform/gl.h"
#include "platform/wgl.h"

#include <gtest/gtest.h>

// After GoogleTest, whose own None the X headers' macro would replace.
#include "connection.h"

#include <GL/glx.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

// The largest viewport and texture the GL tells the backend of: smaller
// than Mesa's, as another GL's might be, and wider than tall.
constexpr GLint viewportLimit[2] = {701, 603}, textureLimit = 1024;

// Takes the place of the GL's query for the backend linked in here, and
// asks the GL's own first.
extern "C" void glGetIntegerv(GLenum name, GLint* values)
{
    using Query = void (*)(GLenum, GLint*);
    static const auto gl = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "glGetIntegerv"));
    gl(name, values);
    if (name == GL_MAX_VIEWPORT_DIMS) {
        values[0] = std::min(values[0], viewportLimit[0]);
        values[1] = std::min(values[1], viewportLimit[1]);
    } else if (name == GL_MAX_TEXTURE_SIZE) {
        values[0] = std::min(values[0], textureLimit);
    }
}

namespace {

class TTestForm : public TForm {
public:
    TTestForm() : TForm(TFormDefinition<TTestForm>{10, 10, 320, 240, "binding test", clBtnFace, nullptr, nullptr}) {}
};

std::array<GLint, 4> Viewport()
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

// The X server every test's window is on. The application opens its
// display once, at Initialize, and keeps it for the life of the process,
// so the server is started with the first test and lives until exit.
const XServer& Server()
{
    static const XServer server;
    static const bool initialized = [] {
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        Application->Initialize();
        return true;
    }();
    static_cast<void>(initialized);
    return server;
}

// A form of the test's own, with its window and a rendering context on
// it; the form, and so its window, goes with the test.
class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TTestForm>();
        dc = GetDC(form->Handle());
        const PIXELFORMATDESCRIPTOR request{};
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request));
        rc = wglCreateContext(dc);
        ASSERT_NE(rc, nullptr);
        window = x.FindWindowOf(getpid(), false);
        ASSERT_NE(window, noWindow);
    }

    void TearDown() override { wglMakeCurrent(nullptr, nullptr); }

    XConnection x{Server().Name()};
    std::unique_ptr<TTestForm> form;
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    Window window = noWindow;
};

// The window was made, and its context current once, at 320 x 240; by the
// first binding it is 300 x 200, and that is what the viewport must be.
TEST_F(Binding, FirstBindingTakesTheClientAreaAsItIsThen)
{
    x.Resize(window, 300, 200);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 300, 200}));
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));

    // Later bindings leave the viewport alone, whatever the window's size.
    x.Resize(window, 400, 100);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 300, 200}));
}

// The window made larger than the GL can draw into before the first
// binding: from that binding on, the size the GL reads for it (as Mesa's
// software GLX asks, on the program's connection) is held to the GL's
// limits, the width to the width's and the height to the height's.
TEST_F(Binding, TheSizeTheGlReadsIsHeldToTheLimitsItTold)
{
    x.Resize(window, 900, 800);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    Window root = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(Connection(), window, &root, &left, &top, &width, &height, &border, &depth));
    EXPECT_EQ(std::pair(width, height), std::pair(701U, 603U));
}

// Releasing leaves no context current on the thread, whichever was bound.
TEST_F(Binding, ReleaseLeavesNoContextCurrent)
{
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    ASSERT_NE(glXGetCurrentContext(), nullptr) << "binding made no context current";
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_EQ(glXGetCurrentDrawable(), None);
}

}  // namespace
