/*
 * Turns a seeded random generator into X requests aimed mostly at one target window. The
 * constructor interns the atoms and creates three sibling windows, so the requests can draw on
 * both from the start. Step then picks one of five kinds of request, and the method for that kind
 * counts it and fills its fields through BiasedWindow, AtomAmong and RandomSize. Restore ends the
 * run: it destroys the siblings and empties their list, which BiasedWindow and others index, so no
 * Step may follow it.
 */
#include "hostile_fuzz.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

// Where the window is moved to, and how wide its border is made. Its size
// goes up to the largest an X window can have: one past what the GL can
// draw into, or past 4 GiB of pixels, must not reach the GL.
constexpr int nearest = -2000, farthest = 3000, widestBorder = 20, largestSize = 65535;

// Keeps the order of the names, so an index drawn later stands for the same name on every server,
// whatever ids that server gives out.
std::vector<unsigned long> Interned(HostileClient& client, const std::vector<const char*>& names)
{
    std::vector<unsigned long> atoms;
    atoms.reserve(names.size());
    for (const char* name : names)
        atoms.push_back(client.Intern(name));
    return atoms;
}

}  // namespace

FuzzingClient::FuzzingClient(const std::string& display, Window target, std::uint64_t seed)
    : HostileClient(display), random_(seed), target_(target)
{
    // AtomAmong draws from these lists by index, so adding, removing or reordering names changes
    // what a given seed sends. None of the lists may be empty.
    messageTypes_ = Interned(*this,
        {"WM_PROTOCOLS", "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_ACTIVE_WINDOW", "_NET_CLOSE_WINDOW",
            "_NET_WM_MOVERESIZE", "_NET_MOVERESIZE_WINDOW", "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_DESKTOP",
            "_NET_RESTACK_WINDOW", "_XEMBED", "MANAGER", "_NET_STARTUP_INFO", "_FUZZ_MESSAGE"});
    protocols_ = Interned(*this,
        {"_NET_WM_PING", "WM_TAKE_FOCUS", "WM_SAVE_YOURSELF", "_NET_WM_SYNC_REQUEST", "_NET_WM_CONTEXT_HELP",
            "_FUZZ_PROTOCOL"});
    properties_ = Interned(*this,
        {"WM_NAME", "WM_ICON_NAME", "WM_NORMAL_HINTS", "WM_HINTS", "WM_CLASS", "WM_PROTOCOLS", "WM_STATE",
            "WM_TRANSIENT_FOR", "WM_CLIENT_MACHINE", "_NET_WM_NAME", "_NET_WM_STATE", "_NET_FRAME_EXTENTS",
            "_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS", "XdndAware", "XdndTypeList",
            "_FUZZ_0", "_FUZZ_1", "_FUZZ_2", "_FUZZ_3"});
    types_ = Interned(*this,
        {"STRING", "UTF8_STRING", "COMPOUND_TEXT", "CARDINAL", "INTEGER", "ATOM", "WINDOW", "WM_SIZE_HINTS", "WM_HINTS",
            "INCR", "_FUZZ_TYPE"});
    selections_ = Interned(*this, {"PRIMARY", "SECONDARY", "CLIPBOARD", "XdndSelection", "WM_S0", "_FUZZ_SELECTION"});
    targets_ = Interned(*this,
        {"TARGETS", "MULTIPLE", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT", "text/plain", "text/uri-list",
            "SAVE_TARGETS", "DELETE", "INCR"});
    xdnd_ = Interned(*this, {"XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop", "XdndFinished"});
    // Interning a name again gives the same atom, so these three can be compared with what is
    // drawn from the lists above.
    wmProtocols_ = Intern("WM_PROTOCOLS");
    deleteWindow_ = Intern("WM_DELETE_WINDOW");
    ping_ = Intern("_NET_WM_PING");
    // Siblings of the window, to restack it against and to name in events.
    for (int i = 0; i < 3; ++i) {
        const Window own = XCreateSimpleWindow(display_, Root(), Between(0, 1200), Between(0, 1000), 20, 20, 0, 0, 0);
        XMapWindow(display_, own);
        own_.push_back(own);
    }
    XSync(display_, False);
}

// Of the 20 picks, 0 to 13 give the target (70%), 14 and 15 the root, 16 and 17 one of the
// siblings, 18 window zero and 19 a random 32-bit id that may name nothing.
Window FuzzingClient::BiasedWindow()
{
    const int pick = Between(0, 19);
    if (pick < 14)
        return target_;
    if (pick < 16)
        return Root();
    if (pick < 18)
        return own_[static_cast<std::size_t>(Between(0, static_cast<int>(own_.size()) - 1))];
    return pick == 18 ? 0 : Bits();
}

// One draw in ten ignores the list: half of those are any 32-bit number, the other half are below
// 1024, where ids in use are likelier because servers number atoms from 1 up.
unsigned long FuzzingClient::AtomAmong(const std::vector<unsigned long>& atoms)
{
    if (Chance(0.1))
        return Chance(0.5) ? Bits() : Bits() % 1024;  // ids the server may never have handed out
    return atoms[static_cast<std::size_t>(Between(0, static_cast<int>(atoms.size()) - 1))];
}

// Never zero, which the server would refuse as a width or height with BadValue. Two draws in 20
// fall between 20000 and 65535.
unsigned FuzzingClient::RandomSize()
{
    if (Between(0, 19) < 18)
        return static_cast<unsigned>(Between(1, 1200));
    return static_cast<unsigned>(Between(20000, largestSize));
}

// The weights in ten are three for core events, two each for client messages, properties and
// reconfiguring, and one for selections and drags.
void FuzzingClient::Step()
{
    switch (Between(0, 9)) {
    case 0:
    case 1:
    case 2:
        SendCoreEvent();
        break;
    case 3:
    case 4:
        SendClientMessage();
        break;
    case 5:
    case 6:
        ChangeProperty();
        break;
    case 7:
        SendSelectionOrDrag();
        break;
    default:
        Reconfigure();
        break;
    }
}

void FuzzingClient::SendCoreEvent()
{
    ++sent_[CoreEvent];
    XEvent event;
    auto* bytes = reinterpret_cast<unsigned char*>(&event);
    // Random bytes go into the whole union first, and the fields that must make sense are set over
    // them. The other way round, the type and display would be lost.
    for (std::size_t i = 0; i < sizeof event; ++i)
        bytes[i] = static_cast<unsigned char>(random_());
    // From 2 to 34, the core event types; 0 and 1 are errors and replies in the protocol.
    event.type = Between(KeyPress, MappingNotify);
    event.xany.display = display_;
    event.xany.window = BiasedWindow();
    // The window a structure notice or request is about, beside the one it
    // is reported to.
    switch (event.type) {
    case CreateNotify:
        event.xcreatewindow.window = BiasedWindow();
        break;
    case DestroyNotify:
        event.xdestroywindow.window = BiasedWindow();
        break;
    case UnmapNotify:
        event.xunmap.window = BiasedWindow();
        break;
    case MapNotify:
        event.xmap.window = BiasedWindow();
        break;
    case MapRequest:
        event.xmaprequest.window = BiasedWindow();
        break;
    case ReparentNotify:
        event.xreparent.window = BiasedWindow();
        break;
    case ConfigureNotify:
        event.xconfigure.window = BiasedWindow();
        break;
    case ConfigureRequest:
        event.xconfigurerequest.window = BiasedWindow();
        break;
    case GravityNotify:
        event.xgravity.window = BiasedWindow();
        break;
    case CirculateNotify:
        event.xcirculate.window = BiasedWindow();
        break;
    case CirculateRequest:
        event.xcirculaterequest.window = BiasedWindow();
        break;
    case ClientMessage:
        if (event.xclient.message_type == wmProtocols_ &&
            static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindow_)
            event.xclient.data.l[0] = 0;
        break;
    default:
        break;
    }
    // An empty mask sends the event to the client that created the window, whatever it selected.
    // The other 70% take random bits from 0 to 24, the ones the core protocol defines as event
    // masks.
    const long mask = Chance(0.3) ? NoEventMask : static_cast<long>(Bits() & ((1U << 25) - 1));
    // BiasedWindow gives the target 70% of the time too, so about 97% of these events go to it
    // (0.9 + 0.1 × 0.7).
    XSendEvent(display_, Chance(0.9) ? target_ : BiasedWindow(), Chance(0.5), mask, &event);
}

void FuzzingClient::SendClientMessage()
{
    ++sent_[Message];
    XEvent event{};
    XClientMessageEvent& message = event.xclient;
    message.type = ClientMessage;
    message.window = BiasedWindow();
    message.message_type = AtomAmong(messageTypes_);
    // 32 is listed twice, so half of the messages have that format. The items are filled as longs
    // in any case, and the other formats read the same memory as bytes or shorts.
    const int formats[] = {8, 16, 32, 32};
    message.format = formats[Between(0, 3)];
    for (long& item : message.data.l)
        item = static_cast<long>(Chance(0.5) ? Bits() : BiasedWindow());
    if (message.message_type == wmProtocols_) {
        message.data.l[0] = static_cast<long>(AtomAmong(protocols_));
        // A ping names a random window and carries a timestamp with the
        // top bit set: the round trips' own pings have it clear.
        if (static_cast<unsigned long>(message.data.l[0]) == ping_) {
            message.data.l[1] = static_cast<long>(Bits() | 0x80000000U);
            message.data.l[2] = static_cast<long>(BiasedWindow());
        }
        // The list of protocols leaves out WM_DELETE_WINDOW, but a random id from AtomAmong could
        // still hit it.
        if (static_cast<unsigned long>(message.data.l[0]) == deleteWindow_)
            message.data.l[0] = static_cast<long>(ping_ + 1);
    }
    // In turn these reach the client that made the window, the clients watching its structure, and
    // those watching or redirecting its children, as a window manager does on the root.
    const long masks[] = {NoEventMask, StructureNotifyMask, SubstructureNotifyMask | SubstructureRedirectMask};
    XSendEvent(display_, Chance(0.9) ? target_ : BiasedWindow(), False, masks[Between(0, 2)], &event);
}

void FuzzingClient::ChangeProperty()
{
    ++sent_[Property];
    const Window window = Chance(0.9) ? target_ : BiasedWindow();
    const unsigned long name = AtomAmong(properties_);
    if (Chance(0.1)) {
        XDeleteProperty(display_, window, name);
        return;
    }
    const int formats[] = {8, 16, 32};
    const int format = formats[Between(0, 2)];
    // Replaced at any length up to 64 KiB; added to only in small pieces,
    // so that what the server keeps stays bounded.
    const int modes[] = {PropModeReplace, PropModeReplace, PropModeReplace, PropModePrepend, PropModeAppend};
    const int mode = modes[Between(0, 4)];
    const int bytes =
        mode == PropModeReplace ? (Chance(0.7) ? Between(0, 64) : Between(0, 64 * 1024)) : Between(0, 256);
    // Rounds down to whole items: 7 bytes make 7 items of 8 bits, 3 of 16 or 1 of 32.
    const int count = bytes / (format / 8);
    // Xlib takes 32-bit items as longs, 16-bit ones as shorts.
    std::vector<long> data(static_cast<std::size_t>(count) + 1);
    // One long for each item is room enough in every format, and the extra one keeps the buffer
    // from being empty when count is 0.
    for (long& item : data)
        item = static_cast<long>(Bits());
    // Prepending or appending with a type or format other than the stored one gets BadMatch from
    // the server and leaves the property as it was.
    XChangeProperty(display_, window, name, AtomAmong(types_), format, mode,
        reinterpret_cast<const unsigned char*>(data.data()), count);
}

void FuzzingClient::SendSelectionOrDrag()
{
    ++sent_[SelectionOrDrag];
    XEvent event{};
    switch (Between(0, 5)) {
    case 0:
        event.xselectionrequest.type = SelectionRequest;
        event.xselectionrequest.owner = target_;
        event.xselectionrequest.requestor = BiasedWindow();
        event.xselectionrequest.selection = AtomAmong(selections_);
        event.xselectionrequest.target = AtomAmong(targets_);
        event.xselectionrequest.property = AtomAmong(properties_);
        event.xselectionrequest.time = Chance(0.5) ? CurrentTime : Bits();
        break;
    case 1:
        event.xselectionclear.type = SelectionClear;
        event.xselectionclear.window = target_;
        event.xselectionclear.selection = AtomAmong(selections_);
        event.xselectionclear.time = Bits();
        break;
    case 2:
        event.xselection.type = SelectionNotify;
        event.xselection.requestor = target_;
        event.xselection.selection = AtomAmong(selections_);
        event.xselection.target = AtomAmong(targets_);
        // No property is how an owner reports that it could not convert the selection.
        event.xselection.property = Chance(0.3) ? 0 : AtomAmong(properties_);
        event.xselection.time = Bits();
        break;
    case 3:
        // The server itself then tells the window it owns the selection,
        // and later that it lost it, and asks it for conversions.
        XSetSelectionOwner(display_, AtomAmong(selections_), Chance(0.7) ? target_ : BiasedWindow(), CurrentTime);
        // The selection is drawn afresh, so it need not be the one just claimed. The answer goes
        // to the first sibling, not to the target.
        if (Chance(0.5))
            XConvertSelection(
                display_, AtomAmong(selections_), AtomAmong(targets_), AtomAmong(properties_), own_[0], CurrentTime);
        // The event is still all zeros here, so it must not reach the XSendEvent below.
        return;
    default:
        event.xclient.type = ClientMessage;
        event.xclient.window = target_;
        event.xclient.message_type = AtomAmong(xdnd_);
        event.xclient.format = 32;
        // In Xdnd messages the first item names the window at the other end of the drag.
        event.xclient.data.l[0] = static_cast<long>(BiasedWindow());
        for (int i = 1; i < 5; ++i)
            event.xclient.data.l[i] = static_cast<long>(Chance(0.5) ? Bits() : AtomAmong(targets_));
        break;
    }
    XSendEvent(display_, target_, False, NoEventMask, &event);
}

void FuzzingClient::Reconfigure()
{
    ++sent_[Configure];
    switch (Between(0, 5)) {
    case 0:
    case 1: {
        XWindowChanges changes{};
        changes.x = Between(nearest, farthest);
        changes.y = Between(nearest, farthest);
        changes.width = static_cast<int>(RandomSize());
        changes.height = static_cast<int>(RandomSize());
        changes.border_width = Between(0, widestBorder);
        changes.sibling = Chance(0.8) ? own_[static_cast<std::size_t>(Between(0, 2))] : BiasedWindow();
        changes.stack_mode = Chance(0.9) ? Between(Above, Opposite) : Between(0, 255);
        // Each of the seven low bits turns one field on, so a random subset of the changes counts:
        // 0x44, for example, applies only the width and the stacking mode. A sibling without a
        // stacking mode is refused with BadMatch.
        XConfigureWindow(display_, target_, Bits() & 0x7f, &changes);
        break;
    }
    case 2:
        if (Chance(0.5))
            XRaiseWindow(display_, target_);
        else
            XLowerWindow(display_, target_);
        break;
    case 3:
        XCirculateSubwindows(display_, Root(), Chance(0.5) ? RaiseLowest : LowerHighest);
        break;
    case 4:
        if (Chance(0.5))
            XMapWindow(display_, target_);
        else
            XMapRaised(display_, target_);
        break;
    default:
        // The window stays hidden until a later step, or Restore, maps it.
        XUnmapWindow(display_, target_);
        break;
    }
}

void FuzzingClient::Restore(const Rect& area)
{
    for (const Window own : own_)
        XDestroyWindow(display_, own);
    own_.clear();
    XWindowChanges changes{};
    changes.x = area.x;
    changes.y = area.y;
    changes.width = area.width;
    changes.height = area.height;
    changes.border_width = 0;
    changes.stack_mode = Above;
    // With no sibling in the mask, Above puts the window on top of all its siblings. The target
    // may be unmapped at this point; it still takes the new geometry, and so appears with it when
    // mapped next.
    XConfigureWindow(display_, target_, CWX | CWY | CWWidth | CWHeight | CWBorderWidth | CWStackMode, &changes);
    XMapRaised(display_, target_);
    // Waits until the server has handled everything sent, so that a caller looking through another
    // connection sees the window restored.
    XSync(display_, False);
}

// Counts steps, not protocol requests: deleting a property is a property change, and claiming a
// selection and asking for its conversion count once. Requests the server refuses are included.
std::string FuzzingClient::Tally() const
{
    return std::to_string(sent_[CoreEvent]) + " core events, " + std::to_string(sent_[Message]) + " client messages, " +
        std::to_string(sent_[Property]) + " property changes, " + std::to_string(sent_[SelectionOrDrag]) +
        " selection and drag-and-drop requests, " + std::to_string(sent_[Configure]) +
        " configure, restack, map and unmap requests";
}
