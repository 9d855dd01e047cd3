#include "property_reads.h"

#include "connection.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

PropertyRead AskProperty32(Window window, Atom name, Atom type)
{
    xcb_connection_t* connection = XGetXCBConnection(Connection());
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window),
        static_cast<xcb_atom_t>(name), static_cast<xcb_atom_t>(type), 0, 1024);
    // Sent with the next of Xlib's: the two go out in one write.
    return {cookie.sequence, type, true};
}

std::vector<long> TakeProperty32(PropertyRead& read)
{
    std::vector<long> items;
    if (!read.sent)
        return items;
    read.sent = false;
    // A read that fails (the window has gone) returns its error here, not
    // to Xlib's error handler: it is no fault of the program's.
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(XGetXCBConnection(Connection()), xcb_get_property_cookie_t{read.sequence}, &error);
    std::free(error);
    if (!reply)
        return items;
    if (reply->type == read.type && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

std::vector<long> Property32(Window window, Atom name, Atom type)
{
    PropertyRead read = AskProperty32(window, name, type);
    return TakeProperty32(read);
}
