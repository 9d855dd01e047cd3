// The GL binding on a real window and a real context (Xvfb, Mesa), driven
// from inside the process: what a context's first binding sets up.

#include "harness/xserver.h"
#include "harness/xwindow.h"
#include "platform/forms.h"
#include "platform/gl.h"
#include "platform/wgl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>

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

class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        Application->Initialize();
        Application->CreateForm(form);
        dc = GetDC(form->Handle());
        const PIXELFORMATDESCRIPTOR request{};
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request));
        rc = wglCreateContext(dc);
        ASSERT_NE(rc, nullptr);
        window = x.FindWindowOf(getpid(), false);
        ASSERT_NE(window, noWindow);
    }

    XServer server;
    XConnection x{server.Name()};
    TTestForm* form = nullptr;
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

}  // namespace
