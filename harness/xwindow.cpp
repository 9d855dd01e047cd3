#include "xwindow.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "eventually.h"

#include <memory>
#include <stdexcept>

namespace {

// See XConnection::display_.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Frees memory that Xlib allocated, which must go back through XFree and not delete.
template <class T>
struct XFreeDeleter {
    void operator()(T* p) const
    {
        if (p)
            XFree(p);
    }
};

// The property's items, each widened by Xlib to a long for 32-bit formats.
template <class T>
std::vector<T> Property(Display* display, Window window, Atom name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, window, name, 0, 1 << 16, False, type, &actualType, &format, &count, &remaining, &data) != Success)
        return {};
    const std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned(data);
    if (actualType != type || !data)
        return {};
    const T* items = reinterpret_cast<const T*>(data);
    return std::vector<T>(items, items + count);
}

// The number of zero bits below a colour mask: 0xff00 gives 8. A zero mask gives 0; without that
// test the loop would never end.
int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    // The casts make the stream print numbers; a uint8_t would come out as a character.
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << 'x' << r.height << " at (" << r.x << ", " << r.y << ')';
}

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str()))
{
    if (!display_)
        throw std::runtime_error("cannot open display " + display);
    // Xlib's default handler ends the process on an error. This one replaces it for every
    // connection in the process, not just this one.
    XSetErrorHandler(IgnoreError);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

unsigned long XConnection::Intern(const char* name) { return XInternAtom(display_, name, False); }

bool XConnection::WindowManagerAnswers()
{
    // Without the property there is no point in waiting 200 ms for an answer. Its presence alone
    // proves little, as it can outlive the window manager that set it, so a live reply is asked
    // for next.
    if (Property<long>(display_, DefaultRootWindow(display_), Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW).empty())
        return false;
    // The probe is never mapped; the request needs just a window on which the reply can be stored
    // as _NET_FRAME_EXTENTS.
    const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
    SendToRoot(probe, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    const bool answered = Eventually([&] { return FrameExtents(probe).has_value(); }, std::chrono::milliseconds(200));
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return answered;
}

bool XConnection::SupportingWindowManagerCheck()
{
    const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
    const auto named = Property<long>(display_, DefaultRootWindow(display_), check, XA_WINDOW);
    if (named.empty())
        return false;
    // After a crash the root can still name a window that is gone, where this read comes back
    // empty, or whose id has been reused, where the comparison fails.
    const auto back = Property<long>(display_, static_cast<Window>(named[0]), check, XA_WINDOW);
    return !back.empty() && back[0] == named[0];
}

bool XConnection::WindowManagerManagesAWindow(std::chrono::milliseconds timeout)
{
    const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
    // A position of its own, so that no window manager asks the user to place it.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.width = hints.height = 16;
    XSetWMNormalHints(display_, probe, &hints);
    XMapWindow(display_, probe);
    XSync(display_, False);
    // All three are needed: WM_STATE may be set before the window is framed or shown, and
    // ChildOfRoot is also false for a window that has gone. A window manager that does not
    // reparent windows never passes.
    const bool managed =
        Eventually([&] { return WmState(probe).has_value() && !ChildOfRoot(probe) && Viewable(probe); }, timeout);
    // Withdrawn before it goes: a managed window destroyed outright has left
    // Window Maker holding the server grabbed.
    XUnmapWindow(display_, probe);
    XSync(display_, False);
    // Withdrawal shows either as WM_STATE removed or as its value 0, and value_or takes both. The
    // outcome does not change the result, but this second wait can double the time the call takes.
    Eventually([&] { return WmState(probe).value_or(0) == 0 && ChildOfRoot(probe); }, timeout);
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return managed;
}

Window XConnection::FindWindowOf(pid_t pid, bool viewable, const std::string& name)
{
    const Atom wmPid = Intern("_NET_WM_PID");
    std::vector<Window> pending{DefaultRootWindow(display_)};
    while (!pending.empty()) {
        // A depth-first walk from the root. XQueryTree lists siblings from bottom to top and the
        // last is taken first, so the topmost of them is searched first.
        const Window window = pending.back();
        pending.pop_back();
        const auto pids = Property<long>(display_, window, wmPid, XA_CARDINAL);
        if (!pids.empty() && pids[0] == pid && (!viewable || Viewable(window)) &&
            (name.empty() || Utf8Property(window, "_NET_WM_NAME") == name))
            return window;
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        // A window that vanished during the walk fails here and is passed over; the rest of the
        // tree is still searched.
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    return None;
}

Window XConnection::FindWindowNamed(const std::string& wmName)
{
    std::vector<Window> pending{DefaultRootWindow(display_)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        if (WmName(window) == wmName && Viewable(window))
            return window;
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    return None;
}

Window XConnection::WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout, const std::string& name)
{
    Window window = noWindow;
    // Each try overwrites window, so after a timeout it holds the noWindow of the last try.
    Eventually([&] { return (window = FindWindowOf(pid, true, name)) != noWindow; }, timeout);
    return window;
}

std::string XConnection::Utf8Property(Window window, const char* name)
{
    // A property stored with another type, such as STRING, reads as empty.
    const auto text = Property<char>(display_, window, Intern(name), Intern("UTF8_STRING"));
    return {text.begin(), text.end()};
}

std::string XConnection::WmName(Window window)
{
    XTextProperty property{};
    if (!XGetWMName(display_, window, &property))
        return {};
    char** list = nullptr;
    int count = 0;
    std::string name;
    // The text list is a separate allocation from property.value, so each is freed on its own. The
    // first string of the list is the name.
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) == Success && count > 0)
        name = list[0];
    if (list)
        XFreeStringList(list);
    XFree(property.value);
    return name;
}

std::vector<ArgbImage> XConnection::Icons(Window window)
{
    const auto words = Property<long>(display_, window, Intern("_NET_WM_ICON"), XA_CARDINAL);
    std::vector<ArgbImage> icons;
    // Each icon is a width, a height and then width times height pixels. The nine words 2, 2, four
    // pixels, 1, 1, one pixel give a 2x2 and a 1x1 icon, with at going 0, 6, 9.
    for (std::size_t at = 0; at + 2 <= words.size();) {
        ArgbImage icon{static_cast<int>(words[at]), static_cast<int>(words[at + 1]), {}};
        const std::size_t size = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
        at += 2;
        // A bad size or a cut-off icon ends the reading, as the start of the next one is then
        // unknown; the icons before it are kept. Comparing with the words left avoids adding an
        // untrusted size to at.
        if (icon.width <= 0 || icon.height <= 0 || size > words.size() - at)
            break;
        // The cast keeps the low 32 bits, dropping what widening to long added.
        for (std::size_t i = 0; i < size; ++i)
            icon.pixels.push_back(static_cast<std::uint32_t>(words[at + i]));
        at += size;
        icons.push_back(std::move(icon));
    }
    return icons;
}

std::optional<std::array<long, 4>> XConnection::FrameExtents(Window window)
{
    const auto extents = Property<long>(display_, window, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    if (extents.size() != 4)
        return std::nullopt;
    return std::array<long, 4>{extents[0], extents[1], extents[2], extents[3]};
}

std::optional<long> XConnection::WmState(Window window)
{
    const Atom wmState = Intern("WM_STATE");
    // The property's type is the WM_STATE atom itself, so the same atom serves as name and type.
    const auto state = Property<long>(display_, window, wmState, wmState);
    if (state.empty())
        return std::nullopt;
    return state[0];
}

bool XConnection::Viewable(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

unsigned long XConnection::VisualOf(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) ? XVisualIDFromVisual(attributes.visual) : 0;
}

bool XConnection::ChildOfRoot(Window window)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // A window that has gone also gives false, so false alone does not mean that it is framed.
    if (!XQueryTree(display_, window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent == root;
}

Window XConnection::TopLevelOf(Window window)
{
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count))
            return noWindow;
        if (children)
            XFree(children);
        // For a client inside a frame, the first round moves up to the frame and the second
        // returns it. The root has no parent and is returned as it is.
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

Rect XConnection::OuterArea(Window window)
{
    Window root = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    // XGetGeometry leaves the border out of the size and counts it on both sides: width 100 with
    // border 2 gives 104. Its position is relative to the parent, hence the need for a child of
    // the root.
    return {x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
}

Rect XConnection::ClientArea(Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = None;
    // The attributes' own x and y are relative to the parent, which may be a frame, so the
    // window's origin is translated to the root instead.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Image XConnection::Capture(Window window)
{
    const Rect area = ClientArea(window);
    return CaptureDrawable(window, {0, 0, area.width, area.height});
}

Image XConnection::Capture(Window window, Rect area) { return CaptureDrawable(window, area); }

Image XConnection::CaptureScreen(Rect area) { return CaptureDrawable(DefaultRootWindow(display_), area); }

Image XConnection::CaptureDrawable(unsigned long drawable, Rect area)
{
    Image image;
    // The server refuses an area reaching outside the drawable, or a window that is not viewable;
    // that gives null here and an empty image.
    XImage* pixels = XGetImage(display_, drawable, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (!pixels)
        return image;
    // The masks tell where each channel lies in a pixel. With a red mask of 0xff0000 the shift is
    // 16, and pixel 0xff8000 gives red 255, green 128, blue 0. Channels are not scaled, so full
    // range needs eight-bit masks.
    const int red = Shift(pixels->red_mask), green = Shift(pixels->green_mask), blue = Shift(pixels->blue_mask);
    image.width = area.width;
    image.height = area.height;
    image.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long p = XGetPixel(pixels, x, y);
            image.pixels.push_back({static_cast<std::uint8_t>((p & pixels->red_mask) >> red),
                static_cast<std::uint8_t>((p & pixels->green_mask) >> green),
                static_cast<std::uint8_t>((p & pixels->blue_mask) >> blue)});
        }
    XDestroyImage(pixels);
    return image;
}

void XConnection::Scribble(Window window, Rect area)
{
    GC gc = XCreateGC(display_, window, 0, nullptr);
    XSetForeground(display_, gc, WhitePixel(display_, DefaultScreen(display_)));
    // The server clips the rectangle to the window, so the oversized default area covers all of
    // it.
    XFillRectangle(
        display_, window, gc, area.x, area.y, static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
    XFreeGC(display_, gc);
    XSync(display_, False);
}

void XConnection::ClearToBackground(Window window)
{
    // Zero width and height reach to the window's right and bottom edges; the final False
    // suppresses the expose event.
    XClearArea(display_, window, 0, 0, 0, 0, False);
    XSync(display_, False);
}

void XConnection::RequestRepaint(Window window)
{
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
}

void XConnection::RequestRepaints(Window window, int count)
{
    // One sync after the loop, not one per request, lets the requests go out without waiting for
    // the server in between.
    for (int i = 0; i < count; ++i)
        XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
}

void XConnection::Unmap(Window window)
{
    XUnmapWindow(display_, window);
    XSync(display_, False);
}

void XConnection::Map(Window window)
{
    XMapWindow(display_, window);
    XSync(display_, False);
}

void XConnection::Iconify(Window window)
{
    // This sends a request to the root window, so nothing happens unless a window manager acts on
    // it.
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XSync(display_, False);
}

void XConnection::Resize(Window window, int width, int height)
{
    XResizeWindow(display_, window, width, height);
    XSync(display_, False);
}

void XConnection::SendToRoot(Window window, const char* type, const std::array<long, 5>& data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    // The event goes to the root under the masks a window manager selects there, while its window
    // field names the window it is about.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XSync(display_, False);
}

void XConnection::Maximise(Window window)
{
    constexpr long add = 1, fromPager = 2;
    // One message carries both directions, so the window manager can apply them together.
    SendToRoot(window, "_NET_WM_STATE",
        {add, static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_VERT")),
            static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_HORZ")), fromPager, 0});
}

void XConnection::CloseThroughWindowManager(Window window)
{
    constexpr long fromPager = 2;
    SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, fromPager, 0, 0, 0});
}

void XConnection::SendDeleteWindow(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window. No
    // window manager takes part, unlike in CloseThroughWindowManager.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}
