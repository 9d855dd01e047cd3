// The window system's handles and calls that the program is written
// against, on Windows: the system's own, from <windows.h>. HWND, HDC,
// PIXELFORMATDESCRIPTOR and HGLRC, and GetDC, ChoosePixelFormat,
// SetPixelFormat, SwapBuffers, wglCreateContext and wglMakeCurrent are the
// ones USER32, GDI32 and OPENGL32 provide.
#pragma once

// The GDI and GL functions are declared without __declspec(dllimport):
// _GDI32_ is the switch <wingdi.h> has for that, and <GL/gl.h> takes its
// WINGDIAPI from there. Calls then go to plain symbols, which the system's
// import libraries forward to the DLLs, or which a stand-in GL linked in the
// system's place defines itself; the program's own objects are the same
// either way. With dllimport they would name the import table's slots,
// which only an import library has.
#ifndef _GDI32_
#define _GDI32_
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
