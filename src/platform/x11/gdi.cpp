#include "platform/gdi.h"

#include "window.h"

namespace {
constexpr int windowFormat = 1;
}

HDC GetDC(HWND window) { return window ? &window->dc : nullptr; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* /*request*/)
{
    return dc && dc->window->noContextReason.empty() ? windowFormat : 0;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request)
{
    if (format == 0 || format != ChoosePixelFormat(dc, request))
        return false;
    dc->pixelFormat = format;
    return true;
}
