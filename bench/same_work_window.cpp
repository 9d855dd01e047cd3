// The floor that does the program's work and nothing else: a window made
// with Xlib and GLX alone, as any GL program makes one (the keyboard
// extension off, as the program has it; the same configuration, a GLX
// window and a direct context), with the client area given, whose paint is
// the program's frame in the same GL calls: bound, cleared, the triangle
// and the five levels of bumps drawn in immediate mode, swapped, released.
// The bench checks that its first frame is the program's, pixel for pixel.
// It names itself in WM_NAME ("same-work-window PID") and takes no part in
// the window manager's protocols: interning their atoms, or _NET_WM_PID's,
// would cost a round trip. Closed through the window manager, it is
// disconnected, and ends.
//
//   same-work-window WIDTH HEIGHT

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// One edge of the construction: its middle third replaced by a bump of the
// three colours, then each of the four new edges in turn, one level fewer.
void Edge(std::uint8_t depth, std::int8_t side, double x1, double y1, double x2, double y2)
{
    if (depth == 0)
        return;
    const std::uint8_t n = depth - 1;
    if (n <= 1)
        return;
    const double d = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    const double ax = x1 + (x2 - x1) / 3;
    const double bx = ax + (x2 - x1) / 3;
    const double ay = y1 + (y2 - y1) / 3;
    const double by = ay + (y2 - y1) / 3;
    const double h = d / (2 * std::sqrt(3.0));
    const double cx = (x2 + x1) / 2 + side * h * (y2 - y1) / d;
    const double cy = (y2 + y1) / 2 - side * h * (x2 - x1) / d;

    glBegin(GL_LINE_STRIP);
    glColor3f(0, 0, 0);
    glVertex2d(ax, ay);
    glVertex2d(bx, by);
    glEnd();

    glBegin(GL_LINE_STRIP);
    glColor3f(static_cast<GLfloat>(1 / h), 1, static_cast<GLfloat>(1 / cy));
    glVertex2d(ax, ay);
    glColor3f(1, static_cast<GLfloat>(1 / cx), static_cast<GLfloat>(1 / cy));
    glVertex2d(cx, cy);
    glColor3f(static_cast<GLfloat>(1 / d), static_cast<GLfloat>(1 / d), 1);
    glVertex2d(bx, by);
    glEnd();

    Edge(n, side, ax, ay, cx, cy);
    Edge(n, side, cx, cy, bx, by);
    Edge(n, side, x1, y1, ax, ay);
    Edge(n, side, bx, by, x2, y2);
}

// The frame, from binding the context to releasing it.
void Paint(Display* display, GLXWindow drawable, GLXContext context)
{
    glXMakeContextCurrent(display, drawable, drawable, context);
    glClearColor(0, 0, 0, 0);
    glColor3f(1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glLineWidth(1);
    glBegin(GL_LINE_STRIP);
    glVertex2d(-0.8, -0.5);
    glVertex2d(0.0, 0.9);
    glVertex2d(0.8, -0.5);
    glVertex2d(-0.8, -0.5);
    glEnd();
    const std::uint8_t depth = 7;
    const std::int8_t side = -1;
    Edge(depth, side, -0.8, -0.5, 0.0, 0.9);
    Edge(depth, side, 0.0, 0.9, 0.8, -0.5);
    Edge(depth, side, 0.8, -0.5, -0.8, -0.5);
    glXSwapBuffers(display, drawable);
    glXMakeContextCurrent(display, None, None, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    const int width = argc == 3 ? std::atoi(argv[1]) : 0, height = argc == 3 ? std::atoi(argv[2]) : 0;
    if (width <= 0 || height <= 0) {
        std::fputs("usage: same-work-window WIDTH HEIGHT\n", stderr);
        return 2;
    }
    XkbIgnoreExtension(True);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("same-work-window: cannot open the display\n", stderr);
        return 1;
    }
    const int request[] = {
        GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), request, &count);
    XVisualInfo* visual = configs && count > 0 ? glXGetVisualFromFBConfig(display, configs[0]) : nullptr;
    if (!visual) {
        std::fputs("same-work-window: no configuration for windows\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, root, 425, 140, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
            visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &attributes);
    // Named by its process, in WM_NAME, and placed and shown as the
    // program's window asks: properties whose atoms are the server's own,
    // so none costs a round trip.
    const std::string name = "same-work-window " + std::to_string(getpid());
    XStoreName(display, window, name.c_str());
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display, window, &hints);
    XSizeHints size{};
    size.flags = USPosition | PPosition | PSize | PWinGravity;
    size.x = 425;
    size.y = 140;
    size.width = width;
    size.height = height;
    size.win_gravity = NorthWestGravity;
    XSetWMNormalHints(display, window, &size);
    const GLXWindow drawable = glXCreateWindow(display, configs[0], window, nullptr);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    glXMakeContextCurrent(display, drawable, drawable, context);
    glViewport(0, 0, width, height);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            Paint(display, drawable, context);
    }
}
