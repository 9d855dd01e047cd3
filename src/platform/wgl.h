// OpenGL rendering contexts.
#pragma once

#include "gdi.h"

struct RenderingContext;
using HGLRC = RenderingContext*;

// A rendering context for drawing into the device context, which must have
// its pixel format set; null if none can be had, said once on stderr,
// since nothing the program draws will then show.
HGLRC wglCreateContext(HDC dc);

// Makes the context current on this thread, drawing into the device
// context; wglMakeCurrent(nullptr, nullptr) releases the current one. At a
// context's first binding its viewport becomes the window's client area as
// it is at that moment, origin at the lower-left corner.
bool wglMakeCurrent(HDC dc, HGLRC rc);
