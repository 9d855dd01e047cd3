// A test's own connection to an X server: finding the program's window,
// reading its properties, geometry and pixels, and doing to it what a user
// or a window manager would.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// An X window id. Xlib itself stays out of this header: its macros (None,
// Expose, Status, ...) clash with ordinary names.
using Window = unsigned long;
constexpr Window noWindow = 0;
struct _XDisplay;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c);

// A window's pixels, row by row from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Image&) const = default;
};

// An icon as _NET_WM_ICON holds it: ARGB words, row by row from the top.
struct ArgbImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const ArgbImage&) const = default;
};

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r);

class XConnection {
public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Whether a window manager runs and answers _NET_REQUEST_FRAME_EXTENTS
    // for a window it does not manage yet, as it does once it is fully up.
    bool WindowManagerAnswers();
    // Whether a window manager that follows the EWMH is up: the root's
    // _NET_SUPPORTING_WM_CHECK names a window that names itself back.
    bool SupportingWindowManagerCheck();
    // Whether a window manager manages windows now: a small window mapped
    // at a position of its own gets WM_STATE and is framed and shown within
    // the timeout. The window is destroyed again before this returns.
    bool WindowManagerManagesAWindow(std::chrono::milliseconds timeout);

    // The top-level client window of that process, or noWindow; the viewable
    // one unless told otherwise, and where a name is given, the one whose
    // _NET_WM_NAME it is (a process can show a message box beside it).
    Window FindWindowOf(pid_t pid, bool viewable = true, const std::string& name = {});
    // Waits for that process's window to become viewable; noWindow if it has
    // not by the timeout.
    Window WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout, const std::string& name = {});
    // The viewable window whose WM_NAME is that, for a client that names
    // no process (setting _NET_WM_PID takes an atom, a round trip); None if
    // there is none.
    Window FindWindowNamed(const std::string& wmName);

    std::string Utf8Property(Window window, const char* name);
    // WM_NAME, decoded to UTF-8 whatever encoding it was set in.
    std::string WmName(Window window);
    // The icons of _NET_WM_ICON, in the order the window gives them.
    std::vector<ArgbImage> Icons(Window window);
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    std::optional<std::array<long, 4>> FrameExtents(Window window);
    // WM_STATE: 1 normal, 3 iconic; nullopt while the window is not managed.
    std::optional<long> WmState(Window window);
    bool Viewable(Window window);
    // The id of the window's visual; 0 if it has gone.
    unsigned long VisualOf(Window window);
    // Whether the window is a child of the root window itself, not of a
    // window manager's frame.
    bool ChildOfRoot(Window window);
    // The window's ancestor that is a child of the root window: the window
    // manager's frame, or the window itself when it has none.
    Window TopLevelOf(Window window);
    // A child of the root window's whole extent, its border included, in
    // root coordinates.
    Rect OuterArea(Window window);

    // The client area, in root coordinates.
    Rect ClientArea(Window window);
    Image Capture(Window window);
    // Part of it, in window coordinates; empty if it cannot be read.
    Image Capture(Window window, Rect area);
    // What the screen shows in that area, frames and all.
    Image CaptureScreen(Rect area);

    // Paints the window white, all of it or that part, over whatever the
    // program drew.
    void Scribble(Window window, Rect area = {0, 0, 1 << 14, 1 << 14});
    // Fills the window with its own background, as the server does before an
    // expose, without telling the window.
    void ClearToBackground(Window window);
    // Asks the server to tell the window that all of it must be redrawn.
    void RequestRepaint(Window window);
    // Asks that many times, as fast as the requests can be sent.
    void RequestRepaints(Window window, int count);
    void Unmap(Window window);
    void Map(Window window);
    void Iconify(Window window);
    void Resize(Window window, int width, int height);
    void Maximise(Window window);
    // The window manager's close: _NET_CLOSE_WINDOW to the root window.
    void CloseThroughWindowManager(Window window);
    // What a window manager sends when the close button is pressed.
    void SendDeleteWindow(Window window);

    // The atom of that name, made if need be.
    unsigned long Intern(const char* name);

protected:
    // X errors on it are ignored: the program's window can go while a test
    // looks at it, and that must fail the look, not end the test run.
    _XDisplay* display_;

private:
    Image CaptureDrawable(unsigned long drawable, Rect area);
    void SendToRoot(Window window, const char* type, const std::array<long, 5>& data);
};
