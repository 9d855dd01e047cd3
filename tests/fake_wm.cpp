// A window manager of the tests' own, misbehaving in one chosen way, on the
// display named by DISPLAY. A separate process, so that a test can freeze
// it or kill it. It prints "ready" once it has taken the screen.
//
//   fake_wm silent property|message|none
//       Claims _NET_REQUEST_FRAME_EXTENTS but never answers it; instead it
//       sends the asking window one event, a PropertyNotify (by setting a
//       property on it) or a ClientMessage, or nothing. It redirects nothing.
//   fake_wm extents LEFT RIGHT TOP BOTTOM
//       Answers _NET_REQUEST_FRAME_EXTENTS with those _NET_FRAME_EXTENTS,
//       taken as unsigned 32-bit numbers. It redirects nothing.
//   fake_wm tile WIDTH HEIGHT
//       Manages windows as a tiling window manager would: on a map request
//       it sizes the window to WIDTH x HEIGHT, then maps it; once a window
//       is mapped it keeps that size whatever the window asks.
//   fake_wm late MILLISECONDS
//       Answers _NET_REQUEST_FRAME_EXTENTS with no frame, that long after
//       the request. It redirects nothing.
//   fake_wm lie WIDTH HEIGHT
//       Answers _NET_REQUEST_FRAME_EXTENTS with no frame, after sending the
//       asking window a made-up ConfigureNotify that it is WIDTH x HEIGHT.
//       It redirects nothing.
//   fake_wm shadow MARGIN
//       Speaks EWMH but tells no frame extents, as weston's X window
//       manager: frames each window in a window MARGIN pixels larger on
//       every side, where it would draw its shadow.
//   fake_wm settling LEFT RIGHT TOP BOTTOM
//       Lists _NET_FRAME_EXTENTS but not the request, and frames each
//       window in a frame of that size: as awesome does, it first tells no
//       frame; then it sets a property of its own on the window every 10 ms,
//       six times, and 100 ms after the map it tells the frame.
//   fake_wm place WIDTH HEIGHT LEFT RIGHT TOP BOTTOM
//       Lists _NET_FRAME_EXTENTS but not the request. As a window manager
//       that fits a new window to the screen: on a map request it sizes the
//       window to WIDTH x HEIGHT and tells a frame of that size, then maps
//       it; it grants whatever the window asks after that. It frames
//       nothing.
//   fake_wm framing MILLISECONDS LEFT RIGHT TOP BOTTOM
//       As metacity (on a loaded machine, where it is slow): answers
//       _NET_REQUEST_FRAME_EXTENTS with a frame of that size, frames each
//       window in one on its map request, setting its _NET_FRAME_EXTENTS
//       again, and grants what a framed window asks; each of these that
//       long after the request came.
//   fake_wm watch
//       Only watches: claims nothing, redirects nothing.
//
// Every mode but tile, shadow, settling, place and framing prints, after
// "ready", one line for each frame request it sees ("request"), each answer
// it gives ("answer"), each top-level window mapped ("map") and each change
// of a top-level window's size ("resize"), in the order they happen. place
// and framing, which redirect the root's substructure, print one for each
// frame request ("request"), map request ("map") and configure request
// ("configure"), as they come.

#include "made_up_event.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Windows go while the window manager looks at them; no X error ends it.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Prints how the program is run and fails.
[[noreturn]] void Usage()
{
    std::fputs(
        "usage: fake_wm silent property|message|none | extents L R T B | tile W H | late MS | lie W H | shadow M | "
        "settling L R T B | place W H L R T B | framing MS L R T B | watch\n",
        stderr);
    std::exit(2);
}

// The argument as an unsigned 32-bit number, decimal or 0x-prefixed.
unsigned long Number(const char* text) { return std::strtoul(text, nullptr, 0) & 0xffffffffUL; }

// Puts up the EWMH check window and lists those atoms, and the check,
// as what the window manager supports.
void ClaimEwmh(Display* display, const std::vector<const char*>& names)
{
    const Window root = DefaultRootWindow(display);
    const Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supportingCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto id = static_cast<long>(check);
    XChangeProperty(display, check, supportingCheck, XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&id), 1);
    XChangeProperty(
        display, root, supportingCheck, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    const char name[] = "fake_wm";
    XChangeProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name),
        sizeof name - 1);
    std::vector<long> supported{static_cast<long>(supportingCheck)};
    for (const char* listed : names)
        supported.push_back(static_cast<long>(XInternAtom(display, listed, False)));
    XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(supported.data()), static_cast<int>(supported.size()));
}

// The frame a window manager that reparents has put round a window: its
// window, and how far it reaches beyond the client on each side.
struct Frame {
    Window window;
    long left, right, top, bottom;
};

// Reparents the window into a frame of that size standing where the window
// asked to (its north-west corner), and maps both.
Frame Reparent(Display* display, Window client, const std::vector<long>& size)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, client, &attributes);
    const Frame frame{XCreateSimpleWindow(display, DefaultRootWindow(display), attributes.x, attributes.y,
                          static_cast<unsigned>(attributes.width + size[0] + size[1]),
                          static_cast<unsigned>(attributes.height + size[2] + size[3]), 0, 0, 0),
        size[0], size[1], size[2], size[3]};
    XReparentWindow(display, client, frame.window, static_cast<int>(frame.left), static_cast<int>(frame.top));
    XMapWindow(display, client);
    XMapWindow(display, frame.window);
    return frame;
}

// Grants a framed window's resize, its frame following.
void ResizeFramed(Display* display, const XConfigureRequestEvent& request, const Frame& frame)
{
    if (!(request.value_mask & (CWWidth | CWHeight)))
        return;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, request.window, &attributes);
    const int width = (request.value_mask & CWWidth) != 0 ? request.width : attributes.width;
    const int height = (request.value_mask & CWHeight) != 0 ? request.height : attributes.height;
    XResizeWindow(display, request.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XResizeWindow(display, frame.window, static_cast<unsigned>(width + frame.left + frame.right),
        static_cast<unsigned>(height + frame.top + frame.bottom));
}

// Sends the window the one event a silent window manager lets slip.
void Nudge(Display* display, Window window, bool byProperty)
{
    if (byProperty) {
        const long value = 1;
        XChangeProperty(display, window, XInternAtom(display, "_FAKE_WM_LOOKED_AT", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_FAKE_WM_HELLO", False);
    event.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &event);
}

// Sets the window's _NET_FRAME_EXTENTS to the four numbers.
void AnswerExtents(Display* display, Window window, const std::vector<long>& extents)
{
    XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(extents.data()), 4);
}

// Grants a configure request, but keeps the tiled size of a mapped window.
void Configure(Display* display, const XConfigureRequestEvent& request, const std::set<Window>& tiled)
{
    XWindowChanges changes{};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    unsigned long mask = request.value_mask;
    if (tiled.contains(request.window))
        mask &= ~static_cast<unsigned long>(CWWidth | CWHeight);
    XConfigureWindow(display, request.window, static_cast<unsigned>(mask), &changes);
}

// Tells the test what happened.
void Say(const char* what)
{
    std::puts(what);
    std::fflush(stdout);
}

// Something to do later, at its time.
struct Later {
    std::chrono::steady_clock::time_point due;
    std::function<void()> action;
};

// Waits for the next event until the first of the actions is due, if there
// is one; false if it came first.
bool NextEventBefore(Display* display, XEvent& event, const std::vector<Later>& later)
{
    while (!XPending(display)) {
        int timeout = -1;
        if (!later.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(later.front().due - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, timeout);
    }
    XNextEvent(display, &event);
    return true;
}

// Adds the action, in order of time.
void Schedule(std::vector<Later>& later, std::chrono::milliseconds after, std::function<void()> action)
{
    const auto due = std::chrono::steady_clock::now() + after;
    auto at = later.begin();
    while (at != later.end() && at->due <= due)
        ++at;
    later.insert(at, Later{due, std::move(action)});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        Usage();
    const std::string mode = argv[1];
    const bool silent = mode == "silent" && argc == 3;
    const bool extents = mode == "extents" && argc == 6;
    const bool tile = mode == "tile" && argc == 4;
    const bool late = mode == "late" && argc == 3;
    const bool lie = mode == "lie" && argc == 4;
    const bool shadow = mode == "shadow" && argc == 3;
    const bool settling = mode == "settling" && argc == 6;
    const bool place = mode == "place" && argc == 8;
    const bool framing = mode == "framing" && argc == 7;
    const bool watch = mode == "watch" && argc == 2;
    if (!silent && !extents && !tile && !late && !lie && !shadow && !settling && !place && !framing && !watch)
        Usage();
    const bool reparents = shadow || settling;
    const bool tells = !tile && !reparents && !place && !framing;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("fake_wm: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    const Atom requestExtents = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const bool byProperty = silent && std::strcmp(argv[2], "property") == 0;
    std::vector<long> answer, frameSize;
    const int firstExtent = place ? 4 : framing ? 3 : 2;
    if (extents || settling || place || framing)
        for (int i = firstExtent; i < firstExtent + 4; ++i)
            (extents ? answer : frameSize).push_back(static_cast<long>(Number(argv[i])));
    if (shadow)
        frameSize.assign(4, std::atol(argv[2]));
    const bool sizes = tile || lie || place;
    const int width = sizes ? std::atoi(argv[2]) : 0, height = sizes ? std::atoi(argv[3]) : 0;
    const auto delay = std::chrono::milliseconds(late || framing ? std::atoi(argv[2]) : 0);
    if (late || lie)
        answer.assign(4, 0);

    if (tile || reparents || place || framing)
        XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    else
        XSelectInput(display, root, SubstructureNotifyMask);
    if (shadow)
        ClaimEwmh(display, {});
    else if (settling || place)
        ClaimEwmh(display, {"_NET_FRAME_EXTENTS"});
    else if (!tile && !watch)  // framing among them
        ClaimEwmh(display, {"_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"});
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    std::set<Window> tiled;
    std::map<Window, Frame> framed;
    // The top-level windows' sizes, as the server last told them.
    std::map<Window, std::pair<int, int>> sizesOf;
    std::vector<Later> later;
    for (;;) {
        XEvent event;
        if (!NextEventBefore(display, event, later)) {
            const auto action = later.front().action;
            later.erase(later.begin());
            action();
            XFlush(display);
            continue;
        }
        const bool redirected = place || framing;
        if (redirected && event.type == ClientMessage && event.xclient.message_type == requestExtents)
            Say("request");
        else if (redirected && event.type == MapRequest)
            Say("map");
        else if (redirected && event.type == ConfigureRequest)
            Say("configure");
        if (framing) {
            // Everything it does, it does late, in the order asked.
            if (event.type == ClientMessage && event.xclient.message_type == requestExtents)
                Schedule(
                    later, delay, [&, asking = event.xclient.window] { AnswerExtents(display, asking, frameSize); });
            else if (event.type == MapRequest)
                Schedule(later, delay, [&, client = event.xmaprequest.window] {
                    if (framed.contains(client))
                        return;
                    AnswerExtents(display, client, frameSize);
                    framed.emplace(client, Reparent(display, client, frameSize));
                });
            else if (event.type == ConfigureRequest)
                Schedule(later, delay, [&, request = event.xconfigurerequest] {
                    const auto frame = framed.find(request.window);
                    if (frame == framed.end())
                        Configure(display, request, tiled);
                    else
                        ResizeFramed(display, request, frame->second);
                });
            else if (event.type == DestroyNotify)
                framed.erase(event.xdestroywindow.window);
        } else if (event.type == ClientMessage && event.xclient.message_type == requestExtents) {
            Say("request");
            const Window asking = event.xclient.window;
            if (silent && std::strcmp(argv[2], "none") != 0)
                Nudge(display, asking, byProperty);
            else if (extents || lie) {
                if (lie)
                    SendMadeUpConfigureNotify(display, asking, width, height);
                AnswerExtents(display, asking, answer);
                Say("answer");
            } else if (late)
                Schedule(later, delay, [&, asking] {
                    AnswerExtents(display, asking, answer);
                    Say("answer");
                });
        } else if (tells && event.type == MapNotify && event.xmap.event == root)
            Say("map");
        else if (tells && event.type == CreateNotify && event.xcreatewindow.parent == root)
            sizesOf[event.xcreatewindow.window] = {event.xcreatewindow.width, event.xcreatewindow.height};
        else if (tells && event.type == ConfigureNotify && event.xconfigure.event == root) {
            const std::pair<int, int> size{event.xconfigure.width, event.xconfigure.height};
            auto& known = sizesOf[event.xconfigure.window];
            if (known != size)
                Say("resize");
            known = size;
        } else if (place && event.type == MapRequest) {
            XResizeWindow(display, event.xmaprequest.window, width, height);
            AnswerExtents(display, event.xmaprequest.window, frameSize);
            XMapWindow(display, event.xmaprequest.window);
        } else if (tile && event.type == MapRequest) {
            XResizeWindow(display, event.xmaprequest.window, width, height);
            XMapWindow(display, event.xmaprequest.window);
            tiled.insert(event.xmaprequest.window);
        } else if ((tile || place) && event.type == ConfigureRequest)
            Configure(display, event.xconfigurerequest, tiled);
        else if (reparents && event.type == MapRequest && !framed.contains(event.xmaprequest.window)) {
            const Window client = event.xmaprequest.window;
            if (settling)
                AnswerExtents(display, client, {0, 0, 0, 0});
            framed.emplace(client, Reparent(display, client, frameSize));
            if (settling) {
                for (int nudge = 1; nudge <= 6; ++nudge)
                    Schedule(
                        later, std::chrono::milliseconds(10 * nudge), [&, client] { Nudge(display, client, true); });
                Schedule(
                    later, std::chrono::milliseconds(100), [&, client] { AnswerExtents(display, client, frameSize); });
            }
        } else if (reparents && event.type == ConfigureRequest) {
            const auto frame = framed.find(event.xconfigurerequest.window);
            if (frame == framed.end())
                Configure(display, event.xconfigurerequest, tiled);
            else
                ResizeFramed(display, event.xconfigurerequest, frame->second);
        } else if (event.type == DestroyNotify) {
            tiled.erase(event.xdestroywindow.window);
            framed.erase(event.xdestroywindow.window);
            sizesOf.erase(event.xdestroywindow.window);
        }
        XFlush(display);
    }
}
