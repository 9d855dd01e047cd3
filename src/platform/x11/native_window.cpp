// The form's window on Xlib: made with the properties a well-behaved client
// sets (ICCCM, EWMH), placed so that its frame stands where the form says.

#include "native_window.h"

#include "compound_text.h"
#include "connection.h"
#include "error_names.h"
#include "frame.h"
#include "gl_window_size.h"
#include "messages.h"
#include "report.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A form's colour as an 8-bit grey: clBtnFace is the button face of
// current desktops. A colour added to TColor is a warning here until it is
// given its value.
constexpr unsigned GreyOf(TColor color)
{
    constexpr unsigned buttonFace = 240;
    switch (color) {
    case clBtnFace:
        return buttonFace;
    }
    return buttonFace;
}

// The component, 0 to 255, placed in the bits of the mask.
unsigned long InMask(unsigned long mask, unsigned component)
{
    if (mask == 0)
        return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long top = mask >> shift;
    return ((component * top + 127) / 255) << shift;
}

// The pixel of the form's colour in the window's colormap. A TrueColor
// visual's pixels are its colours, and are computed: the bits beyond the
// colour (a 32-bit visual's alpha) are all set, opaque. Other visuals are
// asked of the server.
unsigned long Background(TColor color, const Visual* visual, int depth, Colormap colormap)
{
    const unsigned grey = GreyOf(color);
    if (visual->c_class == TrueColor) {
        const unsigned long all = depth >= 32 ? ~0UL : (1UL << depth) - 1;
        const unsigned long colour = visual->red_mask | visual->green_mask | visual->blue_mask;
        return (InMask(visual->red_mask, grey) | InMask(visual->green_mask, grey) | InMask(visual->blue_mask, grey) |
                   (all & ~colour)) &
            all;
    }
    XColor allocated{};
    allocated.red = allocated.green = allocated.blue = static_cast<unsigned short>(grey * 257);
    allocated.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(Connection(), colormap, &allocated);
    return allocated.pixel;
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

// The window's instance name, as ICCCM 4.1.2.5 has it: RESOURCE_NAME, else
// the base name of the executable as started (the program reads no -name
// option).
std::string InstanceName()
{
    const char* resource = std::getenv("RESOURCE_NAME");
    if (resource && *resource)
        return resource;
    return *program_invocation_short_name ? program_invocation_short_name : programName;
}

// Who the window belongs to: WM_CLASS, whose class is the program's name
// whatever it was started as (the desktop entry's StartupWMClass), and the
// process and machine, for window managers that kill what hangs.
void SetOwner(Window window)
{
    std::string instance = InstanceName(), program = programName;
    XClassHint names{instance.data(), program.data()};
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
    // Set as XSetWMProtocols would, with the atom already known: it interns
    // WM_PROTOCOLS itself, a round trip of its own.
    const Atom protocols[] = {Intern("WM_DELETE_WINDOW"), Intern("_NET_WM_PING")};
    XChangeProperty(Connection(), window, Intern("WM_PROTOCOLS"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(protocols), 2);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(Connection(), window, &hints);
}

// Makes the X window for the native window with the visual, at the
// window's place and size, with the form's caption and colour, and sets its
// properties. Nothing is waited for: the window is made as a checked
// request, whose outcome comes in, in order, before the reply to any later
// request (CheckMade).
void MakeXWindow(NativeWindow& window, const TForm& form, Visual* visual, int depth)
{
    Display* display = Connection();
    xcb_connection_t* connection = XGetXCBConnection(display);
    const Window root = DefaultRootWindow(display);
    window.visual = visual;
    window.colormap = XCreateColormap(display, root, visual, AllocNone);

    // The values in the order of their bits: background, border, event
    // mask, colormap.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(Background(form.Color, visual, depth, window.colormap)),
        0, ExposureMask | StructureNotifyMask | PropertyChangeMask, static_cast<std::uint32_t>(window.colormap)};
    window.id = xcb_generate_id(connection);
    // Xlib's requests so far go out first, the colormap among them.
    window.making = xcb_create_window_checked(connection, static_cast<std::uint8_t>(depth), window.id, root,
        static_cast<std::int16_t>(window.left), static_cast<std::int16_t>(window.top),
        static_cast<std::uint16_t>(window.asked.width), static_cast<std::uint16_t>(window.asked.height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, static_cast<xcb_visualid_t>(XVisualIDFromVisual(visual)),
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values)
                        .sequence;
    SetCaption(window.id, form.Caption);
    SetOwner(window.id);
    SetProtocols(window.id);
    SetSizeHints(window);
    window.told = window.asked;
}

// Ends the program if the server refused to make the window. Where a reply
// to a later request has come, the outcome is known already and nothing is
// waited for.
void CheckMade(const NativeWindow& window)
{
    Display* display = Connection();
    xcb_generic_error_t* error = xcb_request_check(XGetXCBConnection(display), xcb_void_cookie_t{window.making});
    if (!error)
        return;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    const std::string described = DescribedError(text, error->major_code, error->minor_code);
    std::free(error);
    // Translators: %s is the X error, such as "BadValue (integer
    // parameter out of range for operation; request 1.0)".
    Fatal(Formatted(Tr("cannot create the window: %s"), described.c_str()));
}

// Whether the X server can give GL contexts at all.
bool HasGlx()
{
    int errorBase = 0, eventBase = 0;
    return glXQueryExtension(Connection(), &errorBase, &eventBase);
}

// The configurations that can present a frame with a swap: double-buffered
// RGBA ones for windows, and nothing else asked, best first.
void FindConfigs(DeviceContext& dc)
{
    dc.searched = true;
    const int request[] = {
        GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
    dc.configs = glXChooseFBConfig(Connection(), DefaultScreen(Connection()), request, &dc.configCount);
    if (!dc.configs)
        dc.configCount = 0;
    // Only where there is none is it asked why.
    dc.glx = dc.configCount > 0 || HasGlx();
}

}  // namespace

// The window's frame, and the first binding's viewport, in two steps: a
// window's visual is fixed when it is made, so it is made once, with the
// visual of the configuration ChoosePixelFormat ranks first. A window
// manager that offers to answer _NET_REQUEST_FRAME_EXTENTS is asked as the
// window is made, so that it answers while the GL is set up; at the first
// binding (or the form's Show, if no context is ever bound) the window is
// shown with its frame learnt and its client sized to fit, in the order
// frame.cpp's ShowFramed gives, before the context binds. The form's grey
// shows meanwhile, for the few milliseconds this takes.
NativeWindow* CreateNativeWindow(const TForm& form)
{
    Display* display = Connection();
    auto* window = new NativeWindow;
    window->left = form.Left;
    window->top = form.Top;
    window->asked = window->outer = {form.Width, form.Height};
    // The atoms' replies come in with the GL's first round trip.
    FindConfigs(window->dc);
    XVisualInfo* visual =
        window->dc.configCount > 0 ? glXGetVisualFromFBConfig(display, window->dc.configs[0]) : nullptr;
    if (visual)
        MakeXWindow(*window, form, visual->visual, visual->depth);
    else
        MakeXWindow(*window, form, DefaultVisual(display, DefaultScreen(display)),
            DefaultDepth(display, DefaultScreen(display)));
    if (visual)
        XFree(visual);
    // The root's reads go out after the window: the round trip that brings
    // their replies brings the window's outcome before them, so the check
    // waits for nothing more. Where the root names a check window, its own
    // read costs a round trip of its own: what it is read for is in the
    // root's reply.
    WindowManagerQuery query = AskWindowManager();
    AskCheckWindow(query);
    CheckMade(*window);
    window->manager = DescribeWindowManager(query);
    window->frameRequest = RequestFrame(window->id, window->manager);
    return window;
}

void ShowNativeWindow(NativeWindow& window)
{
    if (window.shown)
        return;
    window.shown = true;
    window.frameToLearn = ShowFramed(window, window.manager, window.frameRequest);
}

void LimitNativeWindowSize(NativeWindow& window, int maxWidth, int maxHeight)
{
    window.largest = {maxWidth, maxHeight};
    SetSizeHints(window);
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
        GuardGlWindowSize(display, None, None);
        if (window->dc.configs)
            XFree(static_cast<void*>(window->dc.configs));  // the array glXChooseFBConfig gave
        XDestroyWindow(display, window->id);
        XFreeColormap(display, window->colormap);
    }
    delete window;
}
