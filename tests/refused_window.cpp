// Preloaded into the program: its top-level window is asked for with a
// width of 0, which the server refuses (BadValue), however it is asked for:
// through Xlib or through XCB, checked or not. Other windows are left alone.

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <dlfcn.h>

namespace {

// The next definition of the function after this library's.
template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether a window of that parent is a top-level one: a child of a root.
bool TopLevel(xcb_connection_t* c, xcb_window_t parent)
{
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem; xcb_screen_next(&screens))
        if (screens.data->root == parent)
            return true;
    return false;
}

using XcbCreateWindow = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_window_t, int16_t, int16_t,
    uint16_t, uint16_t, uint16_t, uint16_t, xcb_visualid_t, uint32_t, const void*);

}  // namespace

// Takes the place of Xlib's own (the parameters named as Xlib's header
// names them).
Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width, unsigned int height,
    unsigned int border_width, int depth, unsigned int window_class, Visual* visual, unsigned long valuemask,
    XSetWindowAttributes* attributes)
{
    using Create = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
        unsigned long, XSetWindowAttributes*);
    static const auto real = Next<Create>("XCreateWindow");
    const bool topLevel = parent == RootWindow(display, DefaultScreen(display));
    return real(display, parent, x, y, topLevel ? 0 : width, height, border_width, depth, window_class, visual,
        valuemask, attributes);
}

// Takes the place of XCB's own, both kinds (the parameters named as XCB's
// header names them).
xcb_void_cookie_t xcb_create_window(xcb_connection_t* c, uint8_t depth, xcb_window_t wid, xcb_window_t parent,
    int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border_width, uint16_t _class,
    xcb_visualid_t visual, uint32_t value_mask, const void* value_list)
{
    static const auto real = Next<XcbCreateWindow>("xcb_create_window");
    return real(c, depth, wid, parent, x, y, TopLevel(c, parent) ? 0 : width, height, border_width, _class, visual,
        value_mask, value_list);
}

xcb_void_cookie_t xcb_create_window_checked(xcb_connection_t* c, uint8_t depth, xcb_window_t wid, xcb_window_t parent,
    int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border_width, uint16_t _class,
    xcb_visualid_t visual, uint32_t value_mask, const void* value_list)
{
    static const auto real = Next<XcbCreateWindow>("xcb_create_window_checked");
    return real(c, depth, wid, parent, x, y, TopLevel(c, parent) ? 0 : width, height, border_width, _class, visual,
        value_mask, value_list);
}
