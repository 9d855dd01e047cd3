// A window made with Xlib and GLX alone, as any GL program makes one, with
// the program's configuration and size: it clears to yellow once it is
// exposed, swaps, and waits until it is ended. What it asks of the server
// is what the GL and Xlib themselves ask: a baseline for the program's own
// requests.
//
//   bare_glx_window           the window
//   bare_glx_window --visual  prints the id of the configuration's visual
//                             and ends, making no window
//   bare_glx_window --once    ends once the first frame is drawn and the
//                             server has answered for it, having freed
//                             all it was given: what a leak checker still
//                             finds then is the GL's own

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("bare_glx_window: cannot open the display\n", stderr);
        return 1;
    }
    const int request[] = {
        GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), request, &count);
    XVisualInfo* visual = configs && count > 0 ? glXGetVisualFromFBConfig(display, configs[0]) : nullptr;
    if (!visual) {
        std::fputs("bare_glx_window: no configuration for windows\n", stderr);
        return 1;
    }
    const bool once = argc == 2 && std::strcmp(argv[1], "--once") == 0;
    if (argc == 2 && std::strcmp(argv[1], "--visual") == 0) {
        std::printf("%lu\n", visual->visualid);
        XFree(visual);
        XFree(static_cast<void*>(configs));
        XCloseDisplay(display);
        return 0;
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, root, 425, 140, 555, 555, 0, visual->depth, InputOutput,
        visual->visual, CWColormap | CWEventMask, &attributes);
    const GLXWindow drawable = glXCreateWindow(display, configs[0], window, nullptr);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    glXMakeContextCurrent(display, drawable, drawable, context);
    glViewport(0, 0, 555, 555);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            glClearColor(1, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glXSwapBuffers(display, drawable);
            if (once) {
                glFinish();
                glXMakeContextCurrent(display, None, None, nullptr);
                glXDestroyContext(display, context);
                glXDestroyWindow(display, drawable);
                XDestroyWindow(display, window);
                XFreeColormap(display, attributes.colormap);
                XFree(visual);
                XFree(static_cast<void*>(configs));
                XCloseDisplay(display);
                return 0;
            }
        }
    }
}
