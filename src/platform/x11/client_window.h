// The client window as the program sizes it: where its frame is to stand,
// its sizes, and the size hints that tell them to the window manager.
#pragma once

#include <X11/Xlib.h>

// A size in pixels.
struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The window's sizes: `outer` is the form's, frame included; `asked` the
// client's, as the program last asked the server for it (the form's at
// first, then the outer size less the frame); `told` the client's as the
// server last told it, which another client or the window manager may have
// given it; `largest` the largest the client may grow to, where a limit is
// known (0 x 0 while none is).
struct ClientWindow {
    // The X window's id.
    Window id = 0;
    // Where its frame is to stand, as the size hints say.
    int left = 0, top = 0;
    WindowSize asked{};
    WindowSize outer{};
    WindowSize told{};
    WindowSize largest{};
    // Set where the client was sized to fit its frame after the window was
    // shown, or its resize was granted only after: the frame came late.
    bool fittedLate = false;
};

// Tells the window manager where the window is to stand, the client's size
// asked and its largest size (WM_NORMAL_HINTS).
void SetSizeHints(const ClientWindow& window);

// Sizes the window's client, as asked, and the size hints with it; returns
// the resize request's serial. The one way the client's size is asked for
// once the window is made.
unsigned long ResizeClient(ClientWindow& window, WindowSize client);
