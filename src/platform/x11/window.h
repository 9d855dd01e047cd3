// The native window behind a form, with the device context and the rendering
// context that belong to it. Only the platform layer includes this header.
#pragma once

#include "platform/forms.h"

#include <string>

struct GLFWwindow;

// A window's device context: the window it draws into and the pixel format
// set on it (0 while none is set).
struct DeviceContext {
    NativeWindow* window;
    int pixelFormat = 0;
};

// A rendering context. The window library makes exactly one GL context with
// each window, so this names that one; `bound` records its first binding.
struct RenderingContext {
    NativeWindow* window;
    bool created = false;
    bool bound = false;
};

struct NativeWindow {
    GLFWwindow* glfw = nullptr;
    // Empty when the window has a GL context; otherwise why it has none.
    std::string noContextReason;
    bool paintRequested = false;
    DeviceContext dc{this};
    RenderingContext rc{this};
};

// Creates the form's window, hidden, with the form's caption, its outer frame
// at (Left, Top) and Width x Height, frame included.
NativeWindow* CreateNativeWindow(TForm& form);
