// OpenGL rendering contexts: wglCreateContext and wglMakeCurrent, as the
// window system's GL binding provides them.
#pragma once

#include "gdi.h"

#include <window_system.h>
