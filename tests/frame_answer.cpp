// Preloaded into the program: answers its window's frame request in the
// window manager's stead, with the _NET_FRAME_EXTENTS FRAME_ANSWER names
// ("LEFT RIGHT TOP BOTTOM"), the moment its GL context is made, on a
// connection of its own to FRAME_ANSWER_DISPLAY, and goes on once the
// server has it. Where the program's DISPLAY is a slow link to that server,
// the answer is then on its way to the program, given before the map, as
// the program goes on to map the window.

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The X window the program's GL draws into.
Window drawn = None;

// Sets the window's _NET_FRAME_EXTENTS, as FRAME_ANSWER has them, and waits
// for the server to have done it.
void Answer(Window window)
{
    long extents[4] = {0, 0, 0, 0};
    const char* answer = std::getenv("FRAME_ANSWER");
    Display* display = XOpenDisplay(std::getenv("FRAME_ANSWER_DISPLAY"));
    if (!display || !answer ||
        std::sscanf(answer, "%ld %ld %ld %ld", &extents[0], &extents[1], &extents[2], &extents[3]) != 4) {
        if (display)
            XCloseDisplay(display);
        return;
    }
    XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace

// Takes the place of GLX's own, and notes the window (the parameters named
// as GLX's header names them).
GLXWindow glXCreateWindow(Display* dpy, GLXFBConfig config, Window win, const int* attribList)
{
    using Create = GLXWindow (*)(Display*, GLXFBConfig, Window, const int*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "glXCreateWindow"));
    drawn = win;
    return real(dpy, config, win, attribList);
}

// Takes the place of GLX's own: makes the context, whose round trip is
// over by then, and answers.
GLXContext glXCreateNewContext(Display* dpy, GLXFBConfig config, int renderType, GLXContext shareList, Bool direct)
{
    using Create = GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "glXCreateNewContext"));
    GLXContext context = real(dpy, config, renderType, shareList, direct);
    if (drawn != None)
        Answer(drawn);
    return context;
}
