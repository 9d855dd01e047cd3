// Preloaded into the program: the interning of the atom REFUSED_ATOM names,
// asked through XCB, fails as a server out of room fails it (BadAlloc);
// Xlib's own interning of it is left alone.

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

// The sequence number of the refused interning's request; 0 while none.
unsigned refused = 0;

}  // namespace

// Takes the place of XCB's own, and notes the refused atom's request (the
// parameters named as XCB's header names them).
xcb_intern_atom_cookie_t xcb_intern_atom(
    xcb_connection_t* c, uint8_t only_if_exists, uint16_t name_len, const char* name)
{
    using Intern = xcb_intern_atom_cookie_t (*)(xcb_connection_t*, uint8_t, uint16_t, const char*);
    static const auto real = reinterpret_cast<Intern>(dlsym(RTLD_NEXT, "xcb_intern_atom"));
    const xcb_intern_atom_cookie_t cookie = real(c, only_if_exists, name_len, name);
    const char* named = std::getenv("REFUSED_ATOM");
    if (named && std::strlen(named) == name_len && std::memcmp(named, name, name_len) == 0)
        refused = cookie.sequence;
    return cookie;
}

// Takes the place of XCB's own: the refused interning's reply is an error.
xcb_intern_atom_reply_t* xcb_intern_atom_reply(
    xcb_connection_t* c, xcb_intern_atom_cookie_t cookie, xcb_generic_error_t** e)
{
    using Reply = xcb_intern_atom_reply_t* (*)(xcb_connection_t*, xcb_intern_atom_cookie_t, xcb_generic_error_t**);
    static const auto real = reinterpret_cast<Reply>(dlsym(RTLD_NEXT, "xcb_intern_atom_reply"));
    xcb_intern_atom_reply_t* reply = real(c, cookie, e);
    if (refused == 0 || cookie.sequence != refused)
        return reply;
    std::free(reply);
    if (e) {
        *e = static_cast<xcb_generic_error_t*>(std::calloc(1, sizeof(xcb_generic_error_t)));
        if (*e == nullptr)
            return nullptr;     // as though the reply were lost
        (*e)->error_code = 11;  // BadAlloc
        (*e)->sequence = static_cast<uint16_t>(cookie.sequence);
        (*e)->major_code = 16;  // InternAtom
    }
    return nullptr;
}
