#include "client_window.h"

#include "connection.h"

#include <X11/Xutil.h>

// The position is the user's and the program's own (evilwm and fvwm honour
// only the first), and with north-west gravity it is the frame's top-left
// corner, not the client's.
void SetSizeHints(const ClientWindow& window)
{
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PSize | PWinGravity;
    hints.x = window.left;
    hints.y = window.top;
    hints.width = window.asked.width;
    hints.height = window.asked.height;
    hints.win_gravity = NorthWestGravity;
    if (window.largest.width > 0 && window.largest.height > 0) {
        hints.flags |= PMaxSize;
        hints.max_width = window.largest.width;
        hints.max_height = window.largest.height;
    }
    XSetWMNormalHints(Connection(), window.id, &hints);
}

unsigned long ResizeClient(ClientWindow& window, WindowSize client)
{
    window.asked = client;
    SetSizeHints(window);
    XResizeWindow(
        Connection(), window.id, static_cast<unsigned>(window.asked.width), static_cast<unsigned>(window.asked.height));
    return LastRequest();
}
