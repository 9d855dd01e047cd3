// Preloaded into the program: writes a line, "read", on stdout for each
// read of a window's _NET_FRAME_EXTENTS that the program sends through XCB,
// so that a test can count them.

#include <xcb/xcb.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// _NET_FRAME_EXTENTS's atom, asked once on a connection of the library's
// own: atoms are the server's, the same for every client.
xcb_atom_t ExtentsAtom()
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom != XCB_ATOM_NONE)
        return atom;
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(own, xcb_intern_atom(own, 0, sizeof name - 1, name), nullptr);
    if (reply)
        atom = reply->atom;
    std::free(reply);
    xcb_disconnect(own);
    return atom;
}

}  // namespace

// Takes the place of XCB's own, and notes a read of the extents (the
// parameters named as XCB's header names them).
xcb_get_property_cookie_t xcb_get_property(xcb_connection_t* c, uint8_t _delete, xcb_window_t window,
    xcb_atom_t property, xcb_atom_t type, uint32_t long_offset, uint32_t long_length)
{
    using Get = xcb_get_property_cookie_t (*)(
        xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t, uint32_t, uint32_t);
    static const auto real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "xcb_get_property"));
    if (property == ExtentsAtom()) {
        const ssize_t written = write(STDOUT_FILENO, "read\n", 5);
        static_cast<void>(written);
    }
    return real(c, _delete, window, property, type, long_offset, long_length);
}
