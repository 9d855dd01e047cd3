// What the X server has told of a window since one of our requests, read
// from the event queue without taking the events from it: the event loop
// still gets every one of them, in order.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

struct WindowNews {
    // A MapNotify: the window is shown (a window manager maps it when it
    // has framed it).
    bool mapped = false;
    // The last ReparentNotify's parent: a window manager's frame, or the root.
    bool reparented = false;
    Window parent = 0;
    // How many PropertyNotify of _NET_FRAME_EXTENTS.
    int extentsChanges = 0;
    // The size of the server's own last ConfigureNotify still queued,
    // whenever it came, where there is one.
    bool resized = false;
    int width = 0, height = 0;
};

// Adds the event to the news of the window since the request with that
// serial, if it is about the window; `extents` is _NET_FRAME_EXTENTS's atom.
// It makes no Xlib call.
void AddNews(WindowNews& news, Window window, unsigned long sinceRequest, Atom extents, const XEvent& event);

// Waits, sleeping in poll(), until the news of the window since the request
// with that serial is enough, or the deadline passes; returns the news.
WindowNews WaitForNews(Window window, unsigned long sinceRequest, std::chrono::steady_clock::time_point deadline,
    const std::function<bool(const WindowNews&)>& enough);
