// Preloaded into the program: as the program takes the reply to its read
// of the window manager's check window (its _NET_SUPPORTING_WM_CHECK, on a
// window other than the root), before it asks for its window's frame, sets
// on that window the _NET_FRAME_EXTENTS EARLY_EXTENTS names ("LEFT RIGHT
// TOP BOTTOM"), on a connection of its own, and goes on once the server has
// done it: a change that comes before the program's frame request, after
// the last request the program sent through XCB.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The program's window, and the sequence number of its check window's read.
Window made = None;
unsigned checkRead = 0;

// Sets the window's _NET_FRAME_EXTENTS, as EARLY_EXTENTS has them, and
// waits for the server to have done it.
void SetExtents(Window window)
{
    long extents[4] = {0, 0, 0, 0};
    const char* given = std::getenv("EARLY_EXTENTS");
    if (!given || std::sscanf(given, "%ld %ld %ld %ld", &extents[0], &extents[1], &extents[2], &extents[3]) != 4)
        return;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace

// Takes the place of Xlib's own, and notes the window (the parameters named
// as Xlib's header names them).
Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width, unsigned int height,
    unsigned int border_width, int depth, unsigned int c_class, Visual* visual, unsigned long valuemask,
    XSetWindowAttributes* attributes)
{
    using Create = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
        unsigned long, XSetWindowAttributes*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "XCreateWindow"));
    made = real(display, parent, x, y, width, height, border_width, depth, c_class, visual, valuemask, attributes);
    return made;
}

// Takes the place of XCB's own, and notes the window, made through XCB as
// the program makes it (the parameters named as XCB's header names them).
xcb_void_cookie_t xcb_create_window_checked(xcb_connection_t* c, uint8_t depth, xcb_window_t wid, xcb_window_t parent,
    int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border_width, uint16_t _class,
    xcb_visualid_t visual, uint32_t value_mask, const void* value_list)
{
    using Create = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_window_t, int16_t, int16_t,
        uint16_t, uint16_t, uint16_t, uint16_t, xcb_visualid_t, uint32_t, const void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "xcb_create_window_checked"));
    made = wid;
    return real(c, depth, wid, parent, x, y, width, height, border_width, _class, visual, value_mask, value_list);
}

// Takes the place of XCB's own, and notes the check window's read (the
// parameters named as XCB's header names them).
xcb_get_property_cookie_t xcb_get_property(xcb_connection_t* c, uint8_t _delete, xcb_window_t window,
    xcb_atom_t property, xcb_atom_t type, uint32_t long_offset, uint32_t long_length)
{
    using Get = xcb_get_property_cookie_t (*)(
        xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t, uint32_t, uint32_t);
    static const auto real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "xcb_get_property"));
    const xcb_get_property_cookie_t cookie = real(c, _delete, window, property, type, long_offset, long_length);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (made != None && type == XCB_ATOM_WINDOW && screen && window != screen->root)
        checkRead = cookie.sequence;
    return cookie;
}

// Takes the place of XCB's own: the check window's reply taken, by then
// the server has done the read, and the extents are set.
xcb_get_property_reply_t* xcb_get_property_reply(
    xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_generic_error_t** e)
{
    using Reply = xcb_get_property_reply_t* (*)(xcb_connection_t*, xcb_get_property_cookie_t, xcb_generic_error_t**);
    static const auto real = reinterpret_cast<Reply>(dlsym(RTLD_NEXT, "xcb_get_property_reply"));
    xcb_get_property_reply_t* reply = real(c, cookie, e);
    if (checkRead != 0 && cookie.sequence == checkRead) {
        checkRead = 0;
        SetExtents(made);
    }
    return reply;
}
