#include "frame.h"

#include "connection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Window managers that answer do so within a few milliseconds: openbox in
// 1 ms on average, 5 ms at worst, and 16 ms at worst with every core
// loaded twice over. One that lists the request and never answers, or is
// frozen, costs this much of the start-up.
constexpr auto answerDeadline = std::chrono::milliseconds(200);

// The property's 32-bit items, or none if it is missing, of another type,
// or on a window that does not exist.
std::vector<long> Property32(Window window, Atom name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(Connection(), window, name, 0, 1024, False, type, &actualType, &format, &count, &remaining,
            &data) == Success &&
        data && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

// Whether a window manager is running that offers to tell a window's frame
// before it is shown. The root's check window is trusted only while it
// exists and names itself: a window manager that has gone leaves it stale.
bool WindowManagerTellsFrames()
{
    const Window root = DefaultRootWindow(Connection());
    const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
    const auto named = Property32(root, check, XA_WINDOW);
    bool tells = false;
    if (!named.empty() && named[0] != None) {
        const auto self = Property32(static_cast<Window>(named[0]), check, XA_WINDOW);
        const auto supported = Property32(root, Intern("_NET_SUPPORTED"), XA_ATOM);
        tells = !self.empty() && self[0] == named[0] &&
            std::count(supported.begin(), supported.end(), Intern("_NET_REQUEST_FRAME_EXTENTS")) > 0;
    }
    TakeErrors();  // a check window that has gone is no fault of ours
    return tells;
}

// Asks the window manager to set the window's _NET_FRAME_EXTENTS.
void RequestFrameExtents(Window window)
{
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = Intern("_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(Connection(), DefaultRootWindow(Connection()), False, SubstructureNotifyMask | SubstructureRedirectMask,
        &request);
    XFlush(Connection());
}

// What the wait looks for: a change of this window's property.
struct PropertyChange {
    Window window;
    Atom property;
};

// Picks out that change. Xlib calls a predicate with its connection held,
// so it makes no Xlib call of its own; the parameters are those Xlib gives.
Bool IsPropertyChange(Display* /*display*/, XEvent* event, XPointer change)  // NOLINT(readability-non-const-parameter)
{
    const auto& wanted = *reinterpret_cast<const PropertyChange*>(change);
    return event->type == PropertyNotify && event->xproperty.window == wanted.window &&
        event->xproperty.atom == wanted.property;
}

// Waits until the window's frame extents change, or the deadline passes;
// other events stay queued, in order.
bool WaitForFrameExtents(Window window)
{
    const auto deadline = std::chrono::steady_clock::now() + answerDeadline;
    PropertyChange change{window, Intern("_NET_FRAME_EXTENTS")};
    XEvent event;
    for (;;) {
        if (XCheckIfEvent(Connection(), &event, IsPropertyChange, reinterpret_cast<XPointer>(&change)))
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(Connection()), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

// Extents that could be a frame round a window of that outer size: none
// negative, and room left inside them for the client.
bool Plausible(const std::vector<long>& extents, int width, int height)
{
    return extents.size() == 4 && std::all_of(extents.begin(), extents.end(), [](long e) { return e >= 0; }) &&
        extents[0] < width && extents[1] < width - extents[0] && extents[2] < height &&
        extents[3] < height - extents[2];
}

}  // namespace

FrameExtents MeasureFrame(Window window, int width, int height)
{
    if (!WindowManagerTellsFrames())
        return {};
    RequestFrameExtents(window);
    if (!WaitForFrameExtents(window))
        return {};
    const auto extents = Property32(window, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    if (!Plausible(extents, width, height))
        return {};
    return {extents[0], extents[1], extents[2], extents[3]};
}
