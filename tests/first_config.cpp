/*
 * Asks GLX over a short-lived connection of its own, and copies the visual's id out before the
 * Xlib allocations are freed and the connection closed.
 */
#include "first_config.h"

#include <GL/glx.h>

unsigned long FirstWindowConfigVisual(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return 0;
    const int request[] = {
        GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(connection, DefaultScreen(connection), request, &count);
    // Stays 0 when no configuration matches or the first has no X visual.
    unsigned long visual = 0;
    if (configs && count > 0)
        if (XVisualInfo* info = glXGetVisualFromFBConfig(connection, configs[0])) {
            visual = info->visualid;
            XFree(info);
        }
    if (configs)
        XFree(configs);
    XCloseDisplay(connection);
    return visual;
}
