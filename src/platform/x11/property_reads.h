// Reads of window properties sent ahead and taken later, through XCB: Xlib
// waits for each XGetWindowProperty's reply before it sends anything else,
// so reads sent this way together cost one round trip between them, and
// none where a round trip of the GL's comes before they are taken.
#pragma once

#include <X11/Xlib.h>

#include <vector>

// A property read that has been sent.
struct PropertyRead {
    unsigned sequence = 0;
    Atom type = None;
    bool sent = false;
};

// Sends the read of the window's property of 32-bit items of that type.
PropertyRead AskProperty32(Window window, Atom name, Atom type);

// The read's items, waited for if they have not come yet; none if the
// property is missing, of another type, on a window that does not exist,
// or was never asked for. Each read is taken once.
std::vector<long> TakeProperty32(PropertyRead& read);

// Both at once, for a read nothing else can go with.
std::vector<long> Property32(Window window, Atom name, Atom type);
