// Device contexts and pixel formats on GLX: a window's pixel formats are the
// framebuffer configurations its screen offers for drawing into a window
// with a buffer swap, found when the window is made, best first; the first
// is the one the window was made for.

#include "platform/gdi.h"

#include "connection.h"
#include "gl_window_size.h"
#include "native_window.h"

#include <GL/glx.h>

HDC GetDC(HWND window) { return window ? &window->dc : nullptr; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* /*request*/)
{
    if (!dc)
        return 0;
    return dc->configCount > 0 ? 1 : 0;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* /*request*/)
{
    if (!dc || dc->config)
        return false;  // a window's pixel format is set once
    if (format < 1 || format > dc->configCount)
        return false;
    GLXFBConfig config = dc->configs[format - 1];
    XVisualInfo* visual = glXGetVisualFromFBConfig(Connection(), config);
    if (!visual)
        return false;
    const NativeWindow& window = *dc->window;
    // A window's visual is fixed when it is made: the window was made with
    // the first configuration's, which ChoosePixelFormat gives.
    const bool otherVisual = visual->visualid != XVisualIDFromVisual(window.visual);
    XFree(visual);
    if (otherVisual)
        return false;
    // The window is known to have been made (CreateNativeWindow checks
    // it): its GLX window is made now, before the window is shown, so that a
    // server lost once the window is up finds no GL call of that window's
    // making under way to say so in words of its own.
    dc->drawable = glXCreateWindow(Connection(), config, window.id, nullptr);
    dc->config = config;
    GuardGlWindowSize(Connection(), window.id, dc->drawable);
    return true;
}
