// The window system's handles and calls that the program is written
// against, on X11: windows, their device contexts and pixel formats, and GL
// rendering contexts, as a small layer of our own on Xlib and GLX.
#pragma once

// A top-level window.
struct NativeWindow;
using HWND = NativeWindow*;

// A window's device context, for drawing into it.
struct DeviceContext;
using HDC = DeviceContext*;

// A pixel-format request, 40 bytes. All bytes zero asks for nothing in
// particular: the system's first choice.
struct PIXELFORMATDESCRIPTOR {
    unsigned char bytes[40];
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

// A GL rendering context.
struct RenderingContext;
using HGLRC = RenderingContext*;

// The window's own device context; null for a null window.
HDC GetDC(HWND window);

// The index, from 1, of the format that best matches the request, or 0 if
// the window can have none.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);

// Sets the format with that index on the device context; false if there is
// no such format.
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);

// Shows the frame drawn since the last swap; false if the window has no
// GL context to swap.
bool SwapBuffers(HDC dc);

// A rendering context for drawing into the device context, which must have
// its pixel format set; null if none can be had, said once on stderr,
// since nothing the program draws will then show.
HGLRC wglCreateContext(HDC dc);

// Makes the context current on this thread, drawing into the device
// context; wglMakeCurrent(nullptr, nullptr) releases the current one. At a
// context's first binding its viewport becomes the window's client area as
// it is at that moment, origin at the lower-left corner.
bool wglMakeCurrent(HDC dc, HGLRC rc);
