// Device contexts and pixel formats.
#pragma once

#include "forms.h"

// A window's device context, for drawing into it.
struct DeviceContext;
using HDC = DeviceContext*;

// A pixel-format request, 40 bytes. All bytes zero asks for nothing in
// particular: the system's first choice.
struct PIXELFORMATDESCRIPTOR {
    unsigned char bytes[40];
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

// The window's own device context; null for a null window.
HDC GetDC(HWND window);

// The index of the format that best matches the request, or 0 if the
// window can have none. A window here has exactly one format, the one its
// GL context was made with, and its index is 1.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);

// Sets the format with that index on the device context; false if there is
// no such format.
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);

// Shows the frame drawn since the last swap; false if the window has no
// GL context to swap.
bool SwapBuffers(HDC dc);
