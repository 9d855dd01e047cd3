// XGetGeometry, as the program's executable exports it for the GL: the X
// server's answer for every drawable, except that the size of the program's
// own window is held to what the GL can draw into.
//
// Mesa's software GLX (drisw, in Debian 12's Mesa 22.3) reads the window's
// size with XGetGeometry once when the context is first bound to it, then
// once a frame, at the binding after each swap, and sizes its image from it:
// - where the window has been destroyed, the call fails and Mesa takes its
//   unset width and height (a billion pixels a side, say) as the window's;
//   the next XPutImage copies out of bounds;
// - where another client has just made the window larger than the GL can
//   draw into (65535 x 65535), Mesa's 32-bit stride * rows wraps past 4 GiB
//   and it writes past the buffer it allocated.
// The program checks the size it knows before each paint, but the window
// can change between that check and Mesa's own request. So the size the GL
// reads for the window is capped at the GL's limits, and is 1 x 1 once the
// window is gone: the frame then drawn is thrown away, and the program ends
// when the server's DestroyNotify reaches it. Other drawables, and other
// connections, get the server's answer unchanged.

#include "gl_window_size.h"

#include <dlfcn.h>

#include <algorithm>

namespace {

// Mesa's software rasterisers draw into no drawable larger than this a
// side; it holds until a bound context has told the GL's own limits.
constexpr unsigned softwareLimit = 16384;

struct Guarded {
    Display* display = nullptr;
    Window window = None;
    XID drawable = None;
    unsigned maxWidth = softwareLimit, maxHeight = softwareLimit;
} guarded;

using GeometryCall = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

// Xlib's own XGetGeometry, the next definition after the executable's.
GeometryCall XlibGeometry()
{
    static const auto call = reinterpret_cast<GeometryCall>(dlsym(RTLD_NEXT, "XGetGeometry"));
    return call;
}

// Whether the request is for the guarded window.
bool IsGuarded(const Display* display, Drawable drawable)
{
    return display && display == guarded.display && drawable != None &&
        (drawable == guarded.window || drawable == guarded.drawable);
}

}  // namespace

void GuardGlWindowSize(Display* display, Window window, XID drawable)
{
    guarded.display = window == None ? nullptr : display;
    guarded.window = window;
    guarded.drawable = drawable;
}

void LimitGlWindowSize(unsigned maxWidth, unsigned maxHeight)
{
    guarded.maxWidth = maxWidth;
    guarded.maxHeight = maxHeight;
}

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned* width,
    unsigned* height, unsigned* border, unsigned* depth)
{
    const GeometryCall xlib = XlibGeometry();
    const Status answered = xlib ? xlib(display, drawable, root, x, y, width, height, border, depth) : 0;
    if (!IsGuarded(display, drawable))
        return answered;
    if (!answered) {
        // Gone: a size that draws nothing of note, somewhere on the screen.
        *root = DefaultRootWindow(display);
        *x = *y = 0;
        *width = *height = 1;
        *border = 0;
        *depth = static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display)));
        return 1;
    }
    *width = std::min(*width, guarded.maxWidth);
    *height = std::min(*height, guarded.maxHeight);
    return answered;
}
