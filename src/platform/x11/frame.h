// The frame a window manager puts round a top-level window, asked for
// before the window is shown (_NET_REQUEST_FRAME_EXTENTS).
#pragma once

#include <X11/Xlib.h>

struct FrameExtents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager will put round the window, whose outer size
// is to be width x height: asked for where a window manager runs and offers
// to tell, and waited for a short while. All zero with no window manager,
// one that does not answer in time, or one whose answer makes no sense.
// Every other event that comes meanwhile is kept for the event loop.
FrameExtents MeasureFrame(Window window, int width, int height);
