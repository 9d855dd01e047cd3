// A ConfigureNotify made up by a client other than the server, as a hostile
// client or a lying window manager sends it: XSendEvent delivers it with
// send_event set, which no notice of the server's own carries. Shared by
// the fake window manager (a process of its own, on Xlib alone) and the
// hostile client.

#pragma once

#include <X11/Xlib.h>

// Sends the window a ConfigureNotify, made up, that it is width x height.
inline void SendMadeUpConfigureNotify(Display* display, Window window, int width, int height)
{
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
}
