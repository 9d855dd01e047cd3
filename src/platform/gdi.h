// Device contexts and pixel formats: GetDC, ChoosePixelFormat,
// SetPixelFormat and SwapBuffers, as the window system provides them.
#pragma once

#include "forms.h"

#include <window_system.h>
