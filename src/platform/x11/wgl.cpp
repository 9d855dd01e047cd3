// The GL binding: rendering contexts, binding them, and presenting frames.
// SwapBuffers lives here rather than with the device contexts because it is
// the context that GLFW swaps.

#include "platform/wgl.h"

#include "errors.h"
#include "platform/gl.h"
#include "window.h"

#include <GLFW/glfw3.h>

HGLRC wglCreateContext(HDC dc)
{
    if (!dc || dc->pixelFormat == 0) {
        std::string reason = "no pixel format is set on the window";
        if (!dc)
            reason = "there is no window";
        else if (!dc->window->noContextReason.empty())
            reason = dc->window->noContextReason;
        Report("drawing is unavailable: no OpenGL context for the window: " + reason);
        return nullptr;
    }
    dc->window->rc.created = true;
    return &dc->window->rc;
}

bool wglMakeCurrent(HDC dc, HGLRC rc)
{
    if (!dc && !rc) {
        glfwMakeContextCurrent(nullptr);
        return true;
    }
    if (!dc || !rc || !rc->created || rc->window != dc->window)
        return false;
    glfwMakeContextCurrent(dc->window->glfw);
    // GLFW had the context current once while making the window, so the
    // viewport GL picked up then is the window's size at its creation.
    if (!rc->bound) {
        int width = 0, height = 0;
        glfwGetFramebufferSize(dc->window->glfw, &width, &height);
        glViewport(0, 0, width, height);
        rc->bound = true;
    }
    return true;
}

bool SwapBuffers(HDC dc)
{
    if (!dc || !dc->window->rc.created)
        return false;
    glfwSwapBuffers(dc->window->glfw);
    return true;
}
