// The form's window on Xlib: made with the properties a well-behaved client
// sets (ICCCM, EWMH), placed so that its frame stands where the form says.

#include "native_window.h"

#include "compound_text.h"
#include "connection.h"
#include "frame.h"
#include "report.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// The colour a form's window shows until its first frame, as 16-bit
// components: clBtnFace is the button-face grey of current desktops.
XColor Background(TColor /*color*/)
{
    XColor grey{};
    grey.red = grey.green = grey.blue = 240 * 257;
    grey.flags = DoRed | DoGreen | DoBlue;
    return grey;
}

// Sets a property of 8-bit items.
void SetText(Window window, const char* name, Atom type, const std::string& text)
{
    XChangeProperty(Connection(), window, Intern(name), type, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// WM_NAME and WM_ICON_NAME as compound text, which every window manager
// reads; _NET_WM_NAME and _NET_WM_ICON_NAME as UTF-8, which current ones
// prefer.
void SetCaption(Window window, const std::string& caption)
{
    if (const auto compound = CompoundText(caption)) {
        SetText(window, "WM_NAME", Intern("COMPOUND_TEXT"), *compound);
        SetText(window, "WM_ICON_NAME", Intern("COMPOUND_TEXT"), *compound);
    } else {
        // Beyond what is encoded here: Xlib's conversion, in the locale.
        char* list[] = {const_cast<char*>(caption.c_str())};
        XTextProperty property{};
        if (Xutf8TextListToTextProperty(Connection(), list, 1, XStdICCTextStyle, &property) >= Success) {
            XSetWMName(Connection(), window, &property);
            XSetWMIconName(Connection(), window, &property);
            XFree(property.value);
        }
    }
    SetText(window, "_NET_WM_NAME", Intern("UTF8_STRING"), caption);
    SetText(window, "_NET_WM_ICON_NAME", Intern("UTF8_STRING"), caption);
}

// Who the window belongs to: WM_CLASS, as in the desktop entry, and the
// process and machine, for window managers that kill what hangs.
void SetOwner(Window window)
{
    XClassHint names{program_invocation_short_name, program_invocation_short_name};
    XSetClassHint(Connection(), window, &names);
    const long pid = getpid();
    XChangeProperty(Connection(), window, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[HOST_NAME_MAX + 1] = "";
    if (gethostname(host, sizeof host) == 0) {
        host[HOST_NAME_MAX] = '\0';
        SetText(window, "WM_CLIENT_MACHINE", XA_STRING, host);
    }
}

// The protocols the window takes part in: closing through the window
// manager, and answering its pings. It takes input like any window.
void SetProtocols(Window window)
{
    Atom protocols[] = {Intern("WM_DELETE_WINDOW"), Intern("_NET_WM_PING")};
    XSetWMProtocols(Connection(), window, protocols, 2);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(Connection(), window, &hints);
}

// Where the window is to stand and how large it is. The position is the
// user's and the program's own (evilwm and fvwm honour only the first), and
// with north-west gravity it is the frame's top-left corner, not the client's.
void SetSizeHints(const NativeWindow& window, int maxWidth, int maxHeight)
{
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PSize | PWinGravity;
    hints.x = window.left;
    hints.y = window.top;
    hints.width = window.width;
    hints.height = window.height;
    hints.win_gravity = NorthWestGravity;
    if (maxWidth > 0 && maxHeight > 0) {
        hints.flags |= PMaxSize;
        hints.max_width = maxWidth;
        hints.max_height = maxHeight;
    }
    XSetWMNormalHints(Connection(), window.x, &hints);
}

// Makes the X window for the native window with the visual, at the
// window's place and size, and sets its properties; the server's verdict
// is waited for, since nothing can be shown without it.
void MakeXWindow(NativeWindow& window, Visual* visual, int depth)
{
    Display* display = Connection();
    const Window root = DefaultRootWindow(display);
    window.visual = visual;
    window.colormap = XCreateColormap(display, root, visual, AllocNone);
    XColor background = Background(clBtnFace);
    XAllocColor(display, window.colormap, &background);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = background.pixel;
    attributes.border_pixel = 0;
    attributes.colormap = window.colormap;
    attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask;
    window.x = XCreateWindow(display, root, window.left, window.top, static_cast<unsigned>(window.width),
        static_cast<unsigned>(window.height), 0, depth, InputOutput, visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    SetCaption(window.x, window.caption);
    SetOwner(window.x);
    SetProtocols(window.x);
    SetSizeHints(window, 0, 0);
    XSync(display, False);
    if (const std::string error = TakeErrors(); !error.empty())
        Fatal("cannot create the window: " + error);
    window.currentWidth = window.width;
    window.currentHeight = window.height;
}

}  // namespace

NativeWindow* CreateNativeWindow(const TForm& form)
{
    Display* display = Connection();
    auto* window = new NativeWindow{
        .left = form.Left, .top = form.Top, .width = form.Width, .height = form.Height, .caption = form.Caption};
    MakeXWindow(*window, DefaultVisual(display, DefaultScreen(display)), DefaultDepth(display, DefaultScreen(display)));

    // The form's size includes the frame: the client area is what the
    // window manager's frame leaves of it.
    const FrameExtents frame = MeasureFrame(window->x, form.Width, form.Height);
    window->width = form.Width - static_cast<int>(frame.left + frame.right);
    window->height = form.Height - static_cast<int>(frame.top + frame.bottom);
    XResizeWindow(display, window->x, static_cast<unsigned>(window->width), static_cast<unsigned>(window->height));
    SetSizeHints(*window, 0, 0);
    window->currentWidth = window->width;
    window->currentHeight = window->height;
    return window;
}

void RemakeNativeWindow(NativeWindow& window, const XVisualInfo& visual)
{
    XDestroyWindow(Connection(), window.x);
    XFreeColormap(Connection(), window.colormap);
    MakeXWindow(window, visual.visual, visual.depth);
}

void LimitNativeWindowSize(const NativeWindow& window, int maxWidth, int maxHeight)
{
    SetSizeHints(window, maxWidth, maxHeight);
}

void DestroyNativeWindow(NativeWindow* window)
{
    if (!window)
        return;
    Display* display = Connection();
    if (display) {
        if (window->rc.glx)
            glXDestroyContext(display, window->rc.glx);
        if (window->dc.drawable)
            glXDestroyWindow(display, window->dc.drawable);
        if (window->dc.configs)
            XFree(window->dc.configs);
        XDestroyWindow(display, window->x);
        XFreeColormap(display, window->colormap);
    }
    delete window;
}
