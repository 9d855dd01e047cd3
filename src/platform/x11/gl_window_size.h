// The size the GL reads for the program's window. Mesa's software GLX asks
// the X server for the size of the window it draws into with XGetGeometry
// and trusts the answer unchecked; another client can destroy or resize the
// window between any two of our requests, so what it reads is bounded here.
#pragma once

#include <X11/Xlib.h>

// The window (and its GLX drawable) whose size the GL reads from now on:
// one at a time; None for both when it is destroyed.
void GuardGlWindowSize(Display* display, Window window, XID drawable);

// The largest size the GL can draw into, once a context bound to the window
// has told it: what the GL reads is held within it.
void LimitGlWindowSize(unsigned maxWidth, unsigned maxHeight);
