// Preloaded into the program: answers its window's frame request in the
// window manager's stead, with the _NET_FRAME_EXTENTS FRAME_ANSWER names
// ("LEFT RIGHT TOP BOTTOM"), the moment its GL context is made, on a
// connection of its own to FRAME_ANSWER_DISPLAY (the window found there by
// its _NET_WM_PID), and goes on once the server has it. Where the program's DISPLAY is a slow link to that server,
// the answer is then on its way to the program, given before the map, as
// the program goes on to map the window.

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The top-level window of this process on the connection, by its
// _NET_WM_PID; None if there is none.
Window WindowOfThisProcess(Display* display)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                &value) == Success &&
            value && format == 32 && items == 1 && *reinterpret_cast<long*>(value) == getpid())
            found = children[i];
        if (value)
            XFree(value);
    }
    if (children)
        XFree(children);
    return found;
}

// Sets the _NET_FRAME_EXTENTS of this process's window, as FRAME_ANSWER has
// them, and waits for the server to have done it.
void Answer()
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
    if (const Window window = WindowOfThisProcess(display); window != None) {
        XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
        XSync(display, False);
    }
    XCloseDisplay(display);
}

}  // namespace

// Takes the place of GLX's own: makes the context, whose round trip is
// over by then (so the server has made the window and set its properties),
// and answers (the parameters named as GLX's header names them).
GLXContext glXCreateNewContext(Display* dpy, GLXFBConfig config, int renderType, GLXContext shareList, Bool direct)
{
    using Create = GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "glXCreateNewContext"));
    GLXContext context = real(dpy, config, renderType, shareList, direct);
    Answer();
    return context;
}
