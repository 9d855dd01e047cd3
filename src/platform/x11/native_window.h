// The native window behind a form, with the device context and the rendering
// context that belong to it. Only the X11 backend includes this header.
#pragma once

#include "client_window.h"
#include "frame.h"
#include "platform/forms.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <optional>

// A window's device context: the GL framebuffer configurations its screen
// offers for it, best first, found when the window is made, and the one set
// on it (null while none is set); the GLX window, made with it at the first
// binding.
struct DeviceContext {
    NativeWindow* window;
    bool searched = false, glx = false;
    GLXFBConfig* configs = nullptr;
    int configCount = 0;
    GLXFBConfig config = nullptr;
    GLXWindow drawable = 0;
};

// A rendering context, made for one window's device context. `bound`
// records its first binding; `drawableSize` the window's size as the GL
// took it for its drawable, then and whenever the drawable is made anew
// before the first frame (the viewport stays the first binding's); the
// limits are the GL's, read at the first binding.
struct RenderingContext {
    NativeWindow* window;
    GLXContext glx = nullptr;
    bool bound = false;
    WindowSize drawableSize{};
    int maxWidth = 0, maxHeight = 0;
    // Each said once: the GL draws nothing or failed a frame; the window grew
    // past the limits.
    bool errorReported = false;
    bool sizeReported = false;
};

// The window, its sizes among them (client_window.h), and what was made for
// it.
struct NativeWindow : ClientWindow {
    // The sequence of the request that made the X window.
    unsigned making = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    // The window manager, and the frame asked of it before the map, if it
    // was.
    WindowManagerTraits manager;
    std::optional<FrameRequest> frameRequest;
    // Set once the window has been mapped and framed; and the frame, where
    // it was still to be learnt then.
    bool shown = false;
    std::optional<FrameToLearn> frameToLearn;
    // Set by the first frame presented: from then on the window's own
    // background is no longer shown.
    bool presented = false;
    DeviceContext dc{this};
    RenderingContext rc{this};
};

// Creates the form's window, hidden, with the form's caption and colour,
// with the visual of the first of the GL configurations for windows, its
// outer frame to stand at (Left, Top) and be Width x Height, frame
// included, as far as the window manager tells its frame before the map.
NativeWindow* CreateNativeWindow(const TForm& form);

// Maps the window, the first time, with its frame learnt and its client
// sized so that the frame is the form's outer size (frame.cpp's
// ShowFramed). Nothing is drawn before: the first binding of a context sees
// the client area final.
void ShowNativeWindow(NativeWindow& window);

// Destroys the window and what was made for it.
void DestroyNativeWindow(NativeWindow* window);

// Tells the window manager the window can grow no larger than this.
void LimitNativeWindowSize(NativeWindow& window, int maxWidth, int maxHeight);
