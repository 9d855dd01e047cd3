// Another X client, doing to the program's window what no well-behaved
// client or window manager would: stray selection and drag-and-drop
// messages, destroying the window, stale window manager checks. It has its
// own connection to the server, and can also look at the window as any test
// connection can.
#pragma once

#include "harness/xwindow.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class HostileClient : public XConnection {
public:
    using XConnection::XConnection;

    // A 1x1 window of this client's own, never mapped.
    Window CreateWindow();
    void DestroyWindow(Window window);

    // The root's _NET_SUPPORTING_WM_CHECK: set to that window id, and read
    // back as its type, format and items (nullopt when it is not there).
    void SetSupportingWmCheck(Window value);
    // A window's _NET_SUPPORTING_WM_CHECK, set to that window id.
    void SetSupportingWmCheckOf(Window window, Window value);
    // The root's _NET_SUPPORTED: the atoms of those names.
    void SetSupported(const std::vector<const char*>& names);
    std::optional<std::vector<unsigned long>> SupportingWmCheck();

    // The owner of a selection (as WM_S0), or noWindow.
    Window SelectionOwner(const char* selection);

    // A SelectionRequest sent to the window as if it owned CLIPBOARD: the
    // requestor, target and property named by id, so that bogus ones can be
    // passed.
    void SendSelectionRequest(Window to, Window requestor, unsigned long target, unsigned long property);
    // An Xdnd client message (XdndEnter, XdndPosition...) from that source;
    // an XdndEnter may say that the source lists its types in a property.
    void SendXdnd(Window to, const char* type, Window source, bool typeList = false);

    // WM_CLASS: instance and class.
    std::pair<std::string, std::string> WmClass(Window window);
    // Moves the pointer across the window, corner to corner, in steps.
    void MovePointerAcross(Window window, int width, int height);
    // Gives the window the keyboard focus.
    void Focus(Window window);
    // Sets a property of this client's own on the window.
    void TouchProperty(Window window);

    // A structure notice about the window, made up and sent to whoever
    // selected such notices on it, as if the server had sent it: that it was
    // destroyed, or that it has that size.
    void SendMadeUpDestroyNotify(Window window);
    void SendMadeUpConfigureNotify(Window window, int width, int height);

    // A window manager's _NET_WM_PING sent to the window, naming it, with
    // that timestamp; and the first answer to it that comes to the root
    // window within the timeout: the window it was sent to, and its data.
    struct Pong {
        Window window;
        std::array<long, 5> data;
    };
    void SendPing(Window window, long timestamp);
    // A WM_PROTOCOLS message naming that protocol, sent to the window in
    // that format (a window manager's are 32).
    void SendProtocolsMessage(Window window, const char* protocol, int format);
    std::optional<Pong> WaitForPong(long timestamp, std::chrono::milliseconds timeout);

    Window Root();

    // Selects on the root what a window manager that asks for no notices
    // there does: the redirection of its children's requests only.
    void RedirectRootSubstructure();
    // The window named by the first client message of that type to reach
    // this client within the timeout.
    std::optional<Window> WaitForClientMessage(const char* type, std::chrono::milliseconds timeout);

    // The maximum size WM_NORMAL_HINTS gives; nullopt where it gives none.
    std::optional<std::pair<int, int>> MaxSize(Window window);

    // What a window manager reads of a client as it takes it on (ICCCM
    // 4.1.2, EWMH): its icon's names, whose process on which machine it is,
    // the protocols it takes part in, whether it takes input and how it
    // starts, and where it asks to stand.
    struct Manners {
        std::string iconName, netIconName, machine;
        std::vector<long> pid;
        std::vector<std::string> protocols;
        long hintsFlags = 0;
        bool input = false;
        int initialState = 0;
        long sizeFlags = 0;
        int x = 0, y = 0, width = 0, height = 0, gravity = 0;
    };
    Manners MannersOf(Window window);

    // The pixel the window shows at that point, as the server holds it, and
    // the red, green and blue masks of the window's visual.
    struct RawPixel {
        unsigned long pixel, red, green, blue;
    };
    std::optional<RawPixel> RawPixelAt(Window window, int x, int y);
};
