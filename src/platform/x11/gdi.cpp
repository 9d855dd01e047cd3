// Device contexts and pixel formats on GLX: a window's pixel formats are the
// framebuffer configurations its screen offers for drawing into a window
// with a buffer swap.

#include "platform/gdi.h"

#include "connection.h"
#include "native_window.h"

#include <GL/glx.h>

namespace {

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
    if (dc.searched)
        return;
    dc.searched = true;
    dc.glx = HasGlx();
    if (!dc.glx)
        return;
    const int request[] = {
        GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, None};
    dc.configs = glXChooseFBConfig(Connection(), DefaultScreen(Connection()), request, &dc.configCount);
    if (!dc.configs)
        dc.configCount = 0;
}

}  // namespace

HDC GetDC(HWND window) { return window ? &window->dc : nullptr; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* /*request*/)
{
    if (!dc)
        return 0;
    FindConfigs(*dc);
    return dc->configCount > 0 ? 1 : 0;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* /*request*/)
{
    if (!dc || dc->config)
        return false;  // a window's pixel format is set once
    FindConfigs(*dc);
    if (format < 1 || format > dc->configCount)
        return false;
    GLXFBConfig config = dc->configs[format - 1];
    XVisualInfo* visual = glXGetVisualFromFBConfig(Connection(), config);
    if (!visual)
        return false;
    NativeWindow& window = *dc->window;
    if (visual->visualid != XVisualIDFromVisual(window.visual))
        RemakeNativeWindow(window, *visual);
    XFree(visual);
    dc->drawable = glXCreateWindow(Connection(), config, window.x, nullptr);
    dc->config = config;
    return true;
}
