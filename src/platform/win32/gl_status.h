// Whether the window's create event left the system's GL able to draw into
// the window, and if not, why.
#pragma once

#include <window_system.h>

#include <string>

// Empty when a rendering context is current on this thread; otherwise the
// reason there is none, as a user can read it. The system's GL is asked
// only if the process has loaded it; a program linked with a GL of its own
// in its place has nothing to ask.
std::string RenderingProblem(HWND window);
