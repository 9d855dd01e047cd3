// The system's OpenGL, for drawing.
#pragma once

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "The drawing hands infinite colour components to the GL: build without -ffast-math or -ffinite-math-only."
#endif

// The window system's declarations come first: its GL header relies on them.
#include <window_system.h>

#include <GL/gl.h>
