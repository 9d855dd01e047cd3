/*
 * Acts as a second X client beside the program under test: it forges events to the program's
 * windows, sets properties on them and on the root, and reads back what a window publishes. All of
 * it goes over the one connection in display_. The methods that send or change something end in
 * XSync, so the server has handled the request by the time they return and a test can go on to
 * look at the effect. What comes back waits in that connection's event queue, which the two
 * waiting methods drain, dropping whatever does not match. SendPing and RedirectRootSubstructure
 * each replace this client's event mask on the root, so the later call decides what it hears
 * there.
 */
#include "hostile_client.h"

#include "made_up_event.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

// The window is never mapped; it serves as an id to hand to others. The sync makes sure the server
// knows the id before another client is told of it.
Window HostileClient::CreateWindow()
{
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSync(display_, False);
    return window;
}

// Properties elsewhere that name the window are left as they are, so a _NET_SUPPORTING_WM_CHECK
// set to it goes on naming a window that no longer exists.
void HostileClient::DestroyWindow(Window window)
{
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void HostileClient::SetSupportingWmCheck(Window value) { SetSupportingWmCheckOf(DefaultRootWindow(display_), value); }

void HostileClient::SetSupportingWmCheckOf(Window window, Window value)
{
    // Xlib takes format-32 items as an array of long, even where a long is 64 bits wide, so the
    // value must be held in one.
    const auto id = static_cast<long>(value);
    XChangeProperty(display_, window, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(display_, False);
}

// An empty list leaves the property present with no items, rather than deleting it.
void HostileClient::SetSupported(const std::vector<const char*>& names)
{
    std::vector<long> atoms;
    atoms.reserve(names.size());
    for (const char* name : names)
        atoms.push_back(static_cast<long>(Intern(name)));
    XChangeProperty(display_, DefaultRootWindow(display_), Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XSync(display_, False);
}

// Gives the type, the format, then the items, so a test can compare the whole property at once:
// one WINDOW item 0x400001 reads as {33, 32, 0x400001}. A property that is not there gives
// nullopt, while one with no items still gives its type and format.
std::optional<std::vector<unsigned long>> HostileClient::SupportingWmCheck()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Any type is accepted, so a property of the wrong type is reported as it stands. The length
    // counts 32-bit units: at most 4096 bytes are read and the rest is left out.
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1024, False,
            AnyPropertyType, &type, &format, &count, &remaining, &data) != Success ||
        type == None) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    std::vector<unsigned long> value{type, static_cast<unsigned long>(format)};
    // Xlib hands 32-bit items back as longs, 16-bit ones as shorts.
    for (unsigned long i = 0; i < count; ++i) {
        if (format == 32)
            value.push_back(reinterpret_cast<const unsigned long*>(data)[i]);
        else if (format == 16)
            value.push_back(reinterpret_cast<const unsigned short*>(data)[i]);
        else
            value.push_back(data[i]);
    }
    XFree(data);
    return value;
}

// None if no client owns the selection.
Window HostileClient::SelectionOwner(const char* selection) { return XGetSelectionOwner(display_, Intern(selection)); }

void HostileClient::SendSelectionRequest(Window to, Window requestor, unsigned long target, unsigned long property)
{
    XEvent event{};
    event.xselectionrequest.type = SelectionRequest;
    event.xselectionrequest.owner = to;
    event.xselectionrequest.requestor = requestor;
    event.xselectionrequest.selection = Intern("CLIPBOARD");
    event.xselectionrequest.target = target;
    event.xselectionrequest.property = property;
    event.xselectionrequest.time = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client has selected. The server does not check the ids inside, so the
    // requestor may be any value.
    XSendEvent(display_, to, False, NoEventMask, &event);
    XSync(display_, False);
}

void HostileClient::SendXdnd(Window to, const char* type, Window source, bool typeList)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    // XdndEnter: protocol version 5 in the top byte, three types given or
    // more in a list; XdndPosition: the pointer at (10, 10) on the root,
    // copy wanted.
    event.xclient.data.l[1] = (5L << 24) | (typeList ? 1 : 0);
    // The root x is in the high 16 bits and y in the low ones: (10 << 16) | 10 is 655370.
    event.xclient.data.l[2] = (10L << 16) | 10;
    event.xclient.data.l[3] = CurrentTime;
    event.xclient.data.l[4] = static_cast<long>(Intern("XdndActionCopy"));
    // XdndEnter uses the last three items for the offered types, so the position, time and action
    // set above are overwritten. Every other message type keeps them.
    if (std::string(type) == "XdndEnter") {
        event.xclient.data.l[2] = static_cast<long>(Intern("UTF8_STRING"));
        event.xclient.data.l[3] = static_cast<long>(Intern("text/plain"));
        event.xclient.data.l[4] = static_cast<long>(Intern("text/uri-list"));
    }
    XSendEvent(display_, to, False, NoEventMask, &event);
    XSync(display_, False);
}

std::pair<std::string, std::string> HostileClient::WmClass(Window window)
{
    XClassHint hint{};
    // A window without WM_CLASS gives two empty strings, the same as one whose names are both
    // empty.
    if (!XGetClassHint(display_, window, &hint))
        return {};
    std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

void HostileClient::MovePointerAcross(Window window, int width, int height)
{
    constexpr int steps = 50;
    for (int i = 0; i <= steps; ++i) {
        // Multiplying before dividing keeps the steps even: a width of 300 moves 6 pixels a step,
        // and a width of 30 still moves, where 30 / 50 would be 0 throughout. The last step lands
        // on (width, height), just past the window's lower-right pixel.
        XWarpPointer(display_, None, window, 0, 0, 0, 0, width * i / steps, height * i / steps);
        XSync(display_, False);
    }
}

// The server sends PropertyNotify to whoever selected property changes on the window, even when
// the value written is the one already there.
void HostileClient::TouchProperty(Window window)
{
    const long value = 1;
    XChangeProperty(display_, window, Intern("_HOSTILE_CLIENT_WAS_HERE"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(display_, False);
}

void HostileClient::Focus(Window window)
{
    // The window must be viewable, or the server answers with a BadMatch error. Should it stop
    // being viewable later, the focus reverts to the pointer's root.
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void HostileClient::SendMadeUpDestroyNotify(Window window)
{
    XEvent event{};
    event.xdestroywindow.type = DestroyNotify;
    event.xdestroywindow.event = window;
    event.xdestroywindow.window = window;
    // The window itself lives on. Only clients that selected StructureNotifyMask on it get the
    // event, and its send_event flag is what tells it from a real one.
    XSendEvent(display_, window, False, StructureNotifyMask, &event);
    XSync(display_, False);
}

// The leading :: below reaches the free function; the bare name would find this member, which
// takes no display.
void HostileClient::SendMadeUpConfigureNotify(Window window, int width, int height)
{
    ::SendMadeUpConfigureNotify(display_, window, width, height);
    XSync(display_, False);
}

Window HostileClient::Root() { return DefaultRootWindow(display_); }

// Call this before WaitForPong with the same timestamp. The root is selected ahead of the ping on
// the same connection, so the answer cannot come before this client listens for it.
void HostileClient::SendPing(Window window, long timestamp)
{
    // The answer is sent to the root for whoever manages windows: a window
    // manager selects substructure redirection there, this client notices.
    XSelectInput(display_, Root(), SubstructureNotifyMask);
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = Intern("WM_PROTOCOLS");
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(Intern("_NET_WM_PING"));
    ping.xclient.data.l[1] = timestamp;
    ping.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display_, window, False, NoEventMask, &ping);
    XSync(display_, False);
}

std::optional<HostileClient::Pong> HostileClient::WaitForPong(long timestamp, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const Atom protocols = Intern("WM_PROTOCOLS"), ping = Intern("_NET_WM_PING");
    for (;;) {
        // XPending also flushes and reads the connection. The queue must be empty before the poll
        // below, which would not wake for events Xlib has already read.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            const XClientMessageEvent& message = event.xclient;
            // The timestamp tells one ping's answer from another's: waiting for 5002 drops a late
            // answer to 5001.
            if (event.type == ClientMessage && message.message_type == protocols && message.format == 32 &&
                static_cast<Atom>(message.data.l[0]) == ping && message.data.l[1] == timestamp)
                return Pong{message.window,
                    {message.data.l[0], message.data.l[1], message.data.l[2], message.data.l[3], message.data.l[4]}};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked after the queue is drained, so a zero timeout still finds an answer that has
        // already arrived.
        if (left.count() <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        // The remaining time was rounded down, so 5.7 ms left counts as 5; the extra millisecond
        // makes the poll outlast the deadline instead of waking just short of it. Its result is
        // not needed, as the loop looks again either way.
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

std::optional<std::pair<int, int>> HostileClient::MaxSize(Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    // Without the PMaxSize flag the maximum fields mean nothing, so such hints count as no
    // maximum.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMaxSize))
        return std::nullopt;
    return std::pair{hints.max_width, hints.max_height};
}

// Each property is read on its own, and one that is missing leaves its fields as Manners
// initialises them.
HostileClient::Manners HostileClient::MannersOf(Window window)
{
    Manners manners;
    XTextProperty text{};
    if (XGetWMIconName(display_, window, &text)) {
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted, so only a full
        // conversion is kept. The list may be set even then, hence its separate release.
        if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) == Success && count > 0)
            manners.iconName = list[0];
        if (list)
            XFreeStringList(list);
        XFree(text.value);
    }
    manners.netIconName = Utf8Property(window, "_NET_WM_ICON_NAME");
    if (XGetWMClientMachine(display_, window, &text)) {
        manners.machine.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Up to 16 items are asked for, so a property holding more than the one expected pid shows as
    // such.
    if (XGetWindowProperty(display_, window, Intern("_NET_WM_PID"), 0, 16, False, XA_CARDINAL, &type, &format, &count,
            &remaining, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32) {
            const auto* items = reinterpret_cast<const long*>(data);
            manners.pid.assign(items, items + count);
        }
        XFree(data);
    }
    Atom* protocols = nullptr;
    int protocolCount = 0;
    if (XGetWMProtocols(display_, window, &protocols, &protocolCount)) {
        for (int i = 0; i < protocolCount; ++i) {
            char* name = XGetAtomName(display_, protocols[i]);
            manners.protocols.emplace_back(name ? name : "");
            XFree(name);
        }
        XFree(protocols);
    }
    if (XWMHints* hints = XGetWMHints(display_, window)) {
        // The flags are kept raw because input and initialState count only where their bits,
        // InputHint and StateHint, are set.
        manners.hintsFlags = hints->flags;
        manners.input = hints->input != False;
        manners.initialState = hints->initial_state;
        XFree(hints);
    }
    XSizeHints size{};
    long supplied = 0;
    if (XGetWMNormalHints(display_, window, &size, &supplied)) {
        manners.sizeFlags = size.flags;
        manners.x = size.x;
        manners.y = size.y;
        manners.width = size.width;
        manners.height = size.height;
        manners.gravity = size.win_gravity;
    }
    return manners;
}

void HostileClient::RedirectRootSubstructure()
{
    // Only one client at a time may select this on the root; with a window manager running the
    // server answers BadAccess. Once it is held, other clients' requests to map or configure
    // ordinary top-level windows come here as events instead of being carried out.
    XSelectInput(display_, Root(), SubstructureRedirectMask);
    XSync(display_, False);
}

std::optional<Window> HostileClient::WaitForClientMessage(const char* type, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const Atom wanted = Intern(type);
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // Matches on the message type alone and returns the window the message names, which
            // need not be the one it was sent to. Events ahead of it, pongs included, are lost to
            // later waits.
            if (event.type == ClientMessage && event.xclient.message_type == wanted)
                return event.xclient.window;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

std::optional<HostileClient::RawPixel> HostileClient::RawPixelAt(Window window, int x, int y)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) || !attributes.visual)
        return std::nullopt;
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    // The pixel is left in the visual's own layout, with the masks to take it apart: under a red
    // mask of 0xff0000, 0x336699 has red 0x33.
    const RawPixel raw{XGetPixel(image, 0, 0), attributes.visual->red_mask, attributes.visual->green_mask,
        attributes.visual->blue_mask};
    XDestroyImage(image);
    return raw;
}

void HostileClient::SendProtocolsMessage(Window window, const char* protocol, int format)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = Intern("WM_PROTOCOLS");
    // Clients expect format 32 for WM_PROTOCOLS, so with 8 or 16 only this field tells the message
    // from a proper one.
    message.xclient.format = format;
    // The same bytes whatever the format: the atom's, then the time's.
    message.xclient.data.l[0] = static_cast<long>(Intern(protocol));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &message);
    XSync(display_, False);
}
