// The form's window on GLFW. GLFW makes a window and its GL context in one
// step, so the context the form later asks for is made here, with the window.
//
// The window library offers no way to choose what a window shows before its
// first frame, so a form's Color is kept but not applied: the window shows
// whatever the X server leaves there until the first paint.

#include "window.h"

#include "errors.h"
#include "platform/forms.h"

#include <GLFW/glfw3.h>

#include <cerrno>
#include <string>

namespace {

struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame the window manager puts round a window like this one; all zero
// when no window manager is running. It is measured on a throwaway window,
// so that the real one is made at its final size and never has to be resized
// before its context is first bound.
Frame MeasureFrame(const TForm& form)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    Frame frame;
    GLFWwindow* probe = glfwCreateWindow(form.Width, form.Height, "", nullptr, nullptr);
    if (!probe)
        return frame;
    // GLFW waits for the window manager's answer only while no other event
    // is queued; with one queued it spins until the answer comes, for ever if
    // none does. Read the events of the window's creation first.
    glfwPollEvents();
    glfwGetWindowFrameSize(probe, &frame.left, &frame.top, &frame.right, &frame.bottom);
    glfwDestroyWindow(probe);
    return frame;
}

// Hints for the form's window: hidden until shown, resizable and decorated
// (GLFW's defaults), named after the program for the window manager.
void HintFormWindow(int clientApi)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, clientApi);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, program_invocation_short_name);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, program_invocation_short_name);
}

// A paint request: remembered, and answered by the message loop once the
// events that are waiting have all been read.
void RequestPaint(GLFWwindow* glfw)
{
    static_cast<NativeWindow*>(glfwGetWindowUserPointer(glfw))->paintRequested = true;
}

}  // namespace

NativeWindow* CreateNativeWindow(TForm& form)
{
    const Frame frame = MeasureFrame(form);
    const int width = form.Width - frame.left - frame.right;
    const int height = form.Height - frame.top - frame.bottom;

    std::string noContextReason;
    HintFormWindow(GLFW_OPENGL_API);
    GLFWwindow* glfw = glfwCreateWindow(width, height, form.Caption.c_str(), nullptr, nullptr);
    if (!glfw) {
        // No GL context can be had: the window still opens, and draws nothing.
        noContextReason = LastWindowSystemError();
        HintFormWindow(GLFW_NO_API);
        glfw = glfwCreateWindow(width, height, form.Caption.c_str(), nullptr, nullptr);
    }
    if (!glfw)
        Fatal("cannot create the window: " + LastWindowSystemError());

    auto* window = new NativeWindow{.glfw = glfw, .noContextReason = noContextReason};
    // GLFW places the client area; the frame then stands at (Left, Top).
    glfwSetWindowPos(glfw, form.Left + frame.left, form.Top + frame.top);
    glfwSetWindowUserPointer(glfw, window);
    glfwSetWindowRefreshCallback(glfw, RequestPaint);
    return window;
}
