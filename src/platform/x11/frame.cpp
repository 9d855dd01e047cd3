#include "frame.h"

#include "connection.h"
#include "window_news.h"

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

// Asks the window manager to set the window's _NET_FRAME_EXTENTS (EWMH
// _NET_REQUEST_FRAME_EXTENTS: a client message to the root, for a window
// not yet mapped).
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
    return {left, outerWidth - left - static_cast<long>(clientWidth), top,
        outerHeight - top - static_cast<long>(clientHeight)};
}

// The client's size that, with the frame round it, is the outer size.
WindowSize ClientWithin(WindowSize outer, const FrameExtents& frame)
{
    return {outer.width - static_cast<int>(frame.left + frame.right),
        outer.height - static_cast<int>(frame.top + frame.bottom)};
}

// The client's size as the news tells it, else as it was told before.
WindowSize ToldSize(const WindowNews& news, WindowSize before)
{
    return news.resized ? WindowSize{news.width, news.height} : before;
}

// What the news tells of the frame: whether it is learnt yet, and the
// frame, where there is one.
struct FrameLearning {
    bool learnt = false;
    std::optional<FrameExtents> frame;
};

// The frame as the news since the map (or the request) tells it; the
// property or the frame window read once it is there to read. The window
// manager shows the window once it has framed it (ICCCM 4.1.4: the map of a
// withdrawn window is its to carry out; 4.2.1: it may reparent the window
// first): reparented it into its frame and, where it sets them, set its
// _NET_FRAME_EXTENTS (EWMH), before or after. A window shown and never
// reparented has no frame. awesome tells no frame as it takes the window
// on, and the frame of its title bar a moment later: `emptyAt` is how many
// changes had come when an empty frame was told of a reparented window (0
// while none was), and the next one tells the frame. One that speaks EWMH
// and sets no extents may draw more than a frame round the window (weston's
// own draws its shadow in the frame window): only a window manager older
// than EWMH is taken at its frame window (ICCCM 4.2.1: the client's place
// in its new parent).
FrameLearning FrameFromNews(
    const ClientWindow& window, const WindowManagerTraits& manager, const WindowNews& news, int& emptyAt)
{
    const int width = window.outer.width, height = window.outer.height;
    if (!news.mapped)
        return {};
    if (manager.setsExtents) {
        if (news.extentsChanges == 0)
            return {!news.reparented, std::nullopt};
        if (emptyAt > 0 && news.extentsChanges <= emptyAt)
            return {};
        const auto frame = ToldExtents(window.id, width, height);
        if (emptyAt == 0 && frame == FrameExtents{} && news.reparented) {
            emptyAt = news.extentsChanges;
            return {};
        }
        return {true, frame};
    }
    if (!manager.ewmh && news.reparented && news.parent != DefaultRootWindow(Connection()))
        return {true, Plausible(FrameWindowExtents(window.id), width, height)};
    return {true, std::nullopt};
}

// Whether the client is to be sized to fit the frame: there is one, the
// client does not fit it already, and no one else has sized the window. A
// size that someone else gave the window (a tiling window manager, as it
// mapped it) is theirs to keep (ICCCM 4.1.5: the window manager may give it
// another size than it asked for).
bool NeedsFitting(const ClientWindow& window, const std::optional<FrameExtents>& frame)
{
    if (!frame)
        return false;
    return window.told == window.asked && window.asked != ClientWithin(window.outer, *frame);
}

// Sizes the client to fit the frame, where it needs it, and waits for the
// window manager's grant (ICCCM 4.1.5: a resize is granted by a
// ConfigureNotify of the new size); whether it came in time. The sizes it
// tells of its own configures, before and meanwhile, are no answer: fluxbox
// tells the old size, and one that refuses is waited for to the end.
bool Fit(ClientWindow& window, const std::optional<FrameExtents>& frame)
{
    if (!frame || !NeedsFitting(window, frame))
        return true;
    const unsigned long resize = ResizeClient(window, ClientWithin(window.outer, *frame));
    const WindowSize asked = window.asked;
    const auto granted = [&](const WindowNews& n) {
        return n.resized && n.width == asked.width && n.height == asked.height;
    };
    const WindowNews news = WaitForNews(window.id, resize, Deadline(), granted);
    window.told = ToldSize(news, window.told);
    return granted(news);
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
    // that has gone, or no window manager's at all (EWMH
    // _NET_SUPPORTING_WM_CHECK: the child window names itself too). Only one
    // that lists both the request and the extents it sets is asked for the
    // frame (EWMH _NET_SUPPORTED).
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
    RequestFrameExtents(window);
    const FrameRequest request{LastRequest()};
    XFlush(Connection());
    return request;
}

std::optional<FrameToLearn> ShowFramed(
    ClientWindow& window, const WindowManagerTraits& manager, const std::optional<FrameRequest>& request)
{
    Display* display = Connection();
    const Window id = window.id;

    // 1. Before the map, the answer to the frame request (EWMH
    // _NET_REQUEST_FRAME_EXTENTS), where one was sent: one look at what has
    // come, no wait. A window manager that answers late (metacity) or never
    // (fluxbox lists the request and never answers it) costs nothing here.
    std::optional<FrameExtents> known;
    if (request) {
        const WindowNews answer = WaitForNews(id, request->serial, std::chrono::steady_clock::now(),
            [](const WindowNews& n) { return n.extentsChanges > 0; });
        if (answer.extentsChanges > 0)
            known = ToldExtents(id, window.outer.width, window.outer.height);
    }
    // Where it has come, the client is sized to it, and the window manager
    // grants that before the map as the server does: the map's wait sees
    // the new size.
    if (known && NeedsFitting(window, known))
        ResizeClient(window, ClientWithin(window.outer, *known));

    // 2. The map. Where the answer is still to come, the news that tells
    // the frame is counted from the request, not the map: an answer given
    // before the map may be read only after it.
    XMapWindow(display, id);
    const unsigned long map = LastRequest();
    const unsigned long since = request && !known ? request->serial : map;

    // 3. The wait for the window manager to show the window, and where the
    // frame is still to be learnt, for the news that tells it
    // (FrameFromNews). Where the frame is known, the map alone is waited
    // for.
    FrameLearning learning;
    int emptyAt = 0;
    const WindowNews news = WaitForNews(id, since, Deadline(), [&](const WindowNews& n) {
        if (known)
            return n.mapped;
        learning = FrameFromNews(window, manager, n, emptyAt);
        return learning.learnt;
    });
    window.told = ToldSize(news, window.told);

    // 4. A window manager slower than the wait (metacity on a loaded
    // machine) tells the frame later: the event loop takes it then
    // (LearnFrameLate).
    if (!known && !learning.learnt)
        return FrameToLearn{since, emptyAt, {}};

    // 5. The client sized to fit the frame, where it was learnt only now;
    // a grant that comes later is the event loop's to see.
    if (!Fit(window, learning.frame))
        window.fittedLate = true;
    return std::nullopt;
}

bool LearnFrameLate(
    ClientWindow& window, const WindowManagerTraits& manager, FrameToLearn& toLearn, const XEvent& event)
{
    if (event.xany.window != window.id)
        return false;
    AddNews(toLearn.news, window.id, toLearn.since, Intern("_NET_FRAME_EXTENTS"), event);
    const FrameLearning learning = FrameFromNews(window, manager, toLearn.news, toLearn.emptyAt);
    if (!learning.learnt)
        return false;
    const WindowSize before = window.asked;
    Fit(window, learning.frame);
    window.fittedLate = window.asked != before;
    return true;
}
