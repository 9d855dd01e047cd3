// A window manager of the tests' own, misbehaving in one chosen way, on the
// display named by DISPLAY. A separate process, so that a test can freeze
// it or kill it. It prints "ready" once it has taken the screen.
//
//   fake_wm silent property|message
//       Claims _NET_REQUEST_FRAME_EXTENTS but never answers it; instead it
//       sends the asking window one event: a PropertyNotify (by setting a
//       property on it) or a ClientMessage. It redirects nothing.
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
//   fake_wm watch
//       Only watches: claims nothing, redirects nothing.
//
// Every mode but tile prints, after "ready", one line for each frame
// request it sees ("request"), each answer it gives ("answer") and each
// top-level window mapped ("map"), in the order they happen.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Windows go while the window manager looks at them; no X error ends it.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Prints how the program is run and fails.
[[noreturn]] void Usage()
{
    std::fputs("usage: fake_wm silent property|message | extents L R T B | tile W H | late MS | watch\n", stderr);
    std::exit(2);
}

// The argument as an unsigned 32-bit number, decimal or 0x-prefixed.
unsigned long Number(const char* text) { return std::strtoul(text, nullptr, 0) & 0xffffffffUL; }

// Puts up the EWMH check window and lists _NET_REQUEST_FRAME_EXTENTS among
// what the window manager supports.
void ClaimFrameExtents(Display* display)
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
    const long supported[] = {static_cast<long>(XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False)),
        static_cast<long>(XInternAtom(display, "_NET_FRAME_EXTENTS", False)), static_cast<long>(supportingCheck)};
    XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(supported), 3);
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

// Waits for the next event until the due time, if there is one; false if
// it came first.
bool NextEventBefore(Display* display, XEvent& event, std::optional<std::chrono::steady_clock::time_point> due)
{
    while (!XPending(display)) {
        int timeout = -1;
        if (due) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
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
    const bool watch = mode == "watch" && argc == 2;
    if (!silent && !extents && !tile && !late && !watch)
        Usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("fake_wm: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    const Atom requestExtents = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const bool byProperty = silent && std::strcmp(argv[2], "property") == 0;
    std::vector<long> answer;
    if (extents)
        for (int i = 2; i < 6; ++i)
            answer.push_back(static_cast<long>(Number(argv[i])));
    const int width = tile ? std::atoi(argv[2]) : 0, height = tile ? std::atoi(argv[3]) : 0;
    const auto delay = std::chrono::milliseconds(late ? std::atoi(argv[2]) : 0);
    if (late)
        answer.assign(4, 0);

    if (tile)
        XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    else {
        if (!watch)
            ClaimFrameExtents(display);
        XSelectInput(display, root, SubstructureNotifyMask);
    }
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    std::set<Window> tiled;
    // The window whose late answer is due, and when.
    Window asking = 0;
    std::optional<std::chrono::steady_clock::time_point> due;
    for (;;) {
        XEvent event;
        if (!NextEventBefore(display, event, due)) {
            AnswerExtents(display, asking, answer);
            Say("answer");
            due.reset();
            XFlush(display);
            continue;
        }
        if (event.type == ClientMessage && event.xclient.message_type == requestExtents) {
            Say("request");
            if (silent)
                Nudge(display, event.xclient.window, byProperty);
            else if (extents) {
                AnswerExtents(display, event.xclient.window, answer);
                Say("answer");
            } else if (late) {
                asking = event.xclient.window;
                due = std::chrono::steady_clock::now() + delay;
            }
        } else if (!tile && event.type == MapNotify && event.xmap.event == root)
            Say("map");
        else if (tile && event.type == MapRequest) {
            XResizeWindow(display, event.xmaprequest.window, width, height);
            XMapWindow(display, event.xmaprequest.window);
            tiled.insert(event.xmaprequest.window);
        } else if (tile && event.type == ConfigureRequest)
            Configure(display, event.xconfigurerequest, tiled);
        else if (event.type == DestroyNotify)
            tiled.erase(event.xdestroywindow.window);
        XFlush(display);
    }
}
