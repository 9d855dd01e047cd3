#include "window_news.h"

#include "connection.h"

#include <poll.h>

#include <cerrno>

namespace {

// What the scan of the queue looks for, and what it has found.
struct Scan {
    Window window;
    unsigned long since;
    Atom extents;
    WindowNews news;
};

// Adds each event to the news. Xlib calls a predicate with its connection
// held, so it makes no Xlib call of its own; it keeps every event where it
// is.
Bool Note(Display* /*display*/, XEvent* event, XPointer scan)  // NOLINT(readability-non-const-parameter)
{
    auto& s = *reinterpret_cast<Scan*>(scan);
    AddNews(s.news, s.window, s.since, s.extents, *event);
    return False;
}

}  // namespace

void AddNews(WindowNews& news, Window window, unsigned long sinceRequest, Atom extents, const XEvent& event)
{
    if (event.xany.window != window)
        return;
    // The size is the last the server told, whenever it told it.
    if (event.type == ConfigureNotify && !event.xconfigure.send_event) {
        news.resized = true;
        news.width = event.xconfigure.width;
        news.height = event.xconfigure.height;
    }
    if (event.xany.serial < sinceRequest)
        return;
    switch (event.type) {
    case MapNotify:
        news.mapped = true;
        break;
    case UnmapNotify:
        news.mapped = false;
        break;
    case ReparentNotify:
        news.reparented = true;
        news.parent = event.xreparent.parent;
        break;
    case PropertyNotify:
        news.extentsChanges += event.xproperty.atom == extents ? 1 : 0;
        break;
    default:
        break;
    }
}

WindowNews WaitForNews(Window window, unsigned long sinceRequest, std::chrono::steady_clock::time_point deadline,
    const std::function<bool(const WindowNews&)>& enough)
{
    Scan scan{window, sinceRequest, Intern("_NET_FRAME_EXTENTS"), {}};
    for (;;) {
        // Each scan reads what has arrived and goes through the whole queue.
        scan.news = {};
        XEvent unused;
        XCheckIfEvent(Connection(), &unused, Note, reinterpret_cast<XPointer>(&scan));
        if (enough(scan.news))
            return scan.news;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return scan.news;
        pollfd connection{ConnectionNumber(Connection()), POLLIN, 0};
        if (poll(&connection, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            return scan.news;
    }
}
