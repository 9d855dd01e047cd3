#include "frame.h"

#include "connection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Window managers frame a mapped window, and grant a resize, within a few
// milliseconds: 1 to 23 ms after the map, 16 ms at worst for openbox with
// every core loaded twice over. One that is frozen costs this much of the
// start-up, at each wait.
constexpr auto answerDeadline = std::chrono::milliseconds(200);

std::chrono::steady_clock::time_point Deadline() { return std::chrono::steady_clock::now() + answerDeadline; }

// Whether the list holds the atom.
bool Lists(const std::vector<long>& atoms, const char* name)
{
    return std::count(atoms.begin(), atoms.end(), static_cast<long>(Intern(name))) > 0;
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
}

// Extents that could be a frame round a window of that outer size: none
// negative, and room left inside them for the client.
std::optional<FrameExtents> Plausible(const std::vector<long>& extents, int width, int height)
{
    if (extents.size() != 4 || !std::ranges::all_of(extents, [](long e) { return e >= 0; }) || extents[0] >= width ||
        extents[1] >= width - extents[0] || extents[2] >= height || extents[3] >= height - extents[2])
        return std::nullopt;
    return FrameExtents{extents[0], extents[1], extents[2], extents[3]};
}

// The window's _NET_FRAME_EXTENTS, where they make sense.
std::optional<FrameExtents> ToldExtents(Window window, int width, int height)
{
    return Plausible(Property32(window, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL), width, height);
}

// The window's ancestor that is a child of the root: the window manager's
// outermost frame window. None if the window has gone meanwhile.
Window TopLevelOf(Window window)
{
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(Connection(), window, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

// The frame as the window manager's frame window stands round the client:
// how far its outer edges, border included, lie beyond the client's. The
// frame window can go while it is looked at: each call says whether it
// answered, and its X error, outside any capture, is dropped.
std::vector<long> FrameWindowExtents(Window window)
{
    Display* display = Connection();
    const Window frame = TopLevelOf(window);
    Window root = None, child = None;
    int frameX = 0, frameY = 0, clientX = 0, clientY = 0;
    unsigned frameWidth = 0, frameHeight = 0, border = 0, depth = 0;
    unsigned clientWidth = 0, clientHeight = 0, clientBorder = 0;
    if (frame == None || frame == window ||
        !XGetGeometry(display, frame, &root, &frameX, &frameY, &frameWidth, &frameHeight, &border, &depth) ||
        !XGetGeometry(display, window, &root, &clientX, &clientY, &clientWidth, &clientHeight, &clientBorder, &depth) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &clientX, &clientY, &child))
        return {};
    const long outerWidth = frameWidth + 2L * border, outerHeight = frameHeight + 2L * border;
    const long left = clientX - frameX, top = clientY - frameY;
    return {left, outerWidth - left - clientWidth, top, outerHeight - top - clientHeight};
}

}  // namespace

WindowManagerQuery AskWindowManager()
{
    const Window root = DefaultRootWindow(Connection());
    return {AskProperty32(root, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW),
        AskProperty32(root, Intern("_NET_SUPPORTED"), XA_ATOM), None, {}};
}

void AskCheckWindow(WindowManagerQuery& query)
{
    const auto named = TakeProperty32(query.check);
    query.checkWindow = named.empty() ? None : static_cast<Window>(named[0]);
    if (query.checkWindow != None)
        query.self = AskProperty32(query.checkWindow, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
}

WindowManagerTraits DescribeWindowManager(WindowManagerQuery& query)
{
    const auto supported = TakeProperty32(query.supported);
    // A check window that has gone, or names another, is a window manager's
    // that has gone, or no window manager's at all.
    const auto self = TakeProperty32(query.self);
    if (query.checkWindow == None || self.empty() || static_cast<Window>(self[0]) != query.checkWindow)
        return {};
    const bool sets = Lists(supported, "_NET_FRAME_EXTENTS");
    return {true, sets && Lists(supported, "_NET_REQUEST_FRAME_EXTENTS"), sets};
}

std::optional<FrameRequest> RequestFrame(Window window, const WindowManagerTraits& manager)
{
    if (!manager.answersRequests)
        return std::nullopt;
    const FrameRequest request{NextRequest(Connection())};
    RequestFrameExtents(window);
    XFlush(Connection());
    return request;
}

std::optional<FrameExtents> AnswerToFrameRequest(Window window, const FrameRequest& request, int width, int height)
{
    // One look at what has come: a window manager that never answers, or
    // answers late, costs nothing here.
    const WindowNews news = WaitForNews(window, request.serial, std::chrono::steady_clock::now(),
        [](const WindowNews& n) { return n.extentsChanges > 0; });
    if (news.extentsChanges == 0)
        return std::nullopt;
    return ToldExtents(window, width, height);
}

MappedFrame WaitForFrame(Window window, unsigned long sinceRequest, const WindowManagerTraits& manager, bool frameKnown,
    int width, int height)
{
    // A window manager shows the window once it has framed it: reparented
    // it into its frame, and set its _NET_FRAME_EXTENTS, where it sets them,
    // before or after. A window shown and never reparented has no frame.
    const auto deadline = Deadline();
    const bool toldByExtents = !frameKnown && manager.setsExtents;
    MappedFrame mapped{
        WaitForNews(window, sinceRequest, deadline,
            [&](const WindowNews& n) { return n.mapped && (!toldByExtents || n.extentsChanges > 0 || !n.reparented); }),
        std::nullopt};
    WindowNews& news = mapped.news;
    if (frameKnown || !news.mapped)
        return mapped;
    if (toldByExtents && news.extentsChanges > 0) {
        mapped.frame = ToldExtents(window, width, height);
        // awesome tells no frame as it takes the window on, and the frame
        // of its title bar a moment later.
        if (mapped.frame == FrameExtents{} && news.reparented) {
            const int seen = news.extentsChanges;
            news = WaitForNews(
                window, sinceRequest, deadline, [&](const WindowNews& n) { return n.extentsChanges > seen; });
            if (news.extentsChanges > seen)
                mapped.frame = ToldExtents(window, width, height);
        }
    }
    // One that speaks EWMH and sets no extents may draw more than a frame
    // round the window (weston's own draws its shadow in the frame window):
    // only a window manager older than EWMH is taken at its frame window.
    else if (!manager.ewmh && news.reparented && news.parent != DefaultRootWindow(Connection()))
        mapped.frame = Plausible(FrameWindowExtents(window), width, height);
    return mapped;
}

WindowNews WaitForResize(Window window, unsigned long resizeRequest, int width, int height)
{
    return WaitForNews(window, resizeRequest, Deadline(),
        [&](const WindowNews& n) { return n.resized && n.width == width && n.height == height; });
}
