#include "dpi.h"

#include <window_system.h>

// Awareness is the system's DPI, declared in the manifest, not per monitor.
// The GL's viewport takes the client area's size at the first binding and
// keeps it for the whole run; a per-monitor-aware window would be resized
// by the system whenever it moved to a monitor of another DPI, and the
// picture would then be cropped or leave part of the client area unpainted.
// Aware of the system's DPI, the window is scaled once, at creation, and
// only a move to a monitor of another DPI than the system's is stretched by
// the system, as every window of such a program is.
int SystemDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int Scaled(int designed) { return MulDiv(designed, SystemDpi(), 96); }
