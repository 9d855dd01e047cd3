// A stand-in for the system's opengl32.dll that draws with GDI: each frame
// fills the window's client area yellow when it is presented. When a frame
// starts (glClear) it writes to stderr what the client area's far corner
// shows then, "frame N starts on R,G,B": the first frame starts on what the
// window was erased to; every later one on the frame before it, unless
// something painted over it in between. Loaded by Wine in the system's
// place (WINEDLLOVERRIDES=opengl32=n) from the executable's directory.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
// The GL binding's functions are defined here, not imported.
#define _GDI32_
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HDC currentDc = nullptr;
HGLRC currentContext = nullptr;
int pixelFormat = 0;
int frames = 0;

// A line to stderr, if the process has one.
void Say(const char* line)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

}  // namespace

// The functions are declared by the DLL's exports (painting_gl.def), not
// by a header.
#pragma GCC diagnostic ignored "-Wmissing-declarations"

extern "C" {

using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLfloat = float;
using GLdouble = double;

int WINAPI wglChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR*) { return 1; }

int WINAPI wglDescribePixelFormat(HDC, int, UINT size, PIXELFORMATDESCRIPTOR* descriptor)
{
    if (descriptor && size >= sizeof *descriptor) {
        *descriptor = {};
        descriptor->nSize = sizeof *descriptor;
        descriptor->nVersion = 1;
        descriptor->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        descriptor->iPixelType = PFD_TYPE_RGBA;
        descriptor->cColorBits = 24;
    }
    return 1;
}

int WINAPI wglGetPixelFormat(HDC) { return pixelFormat; }

BOOL WINAPI wglSetPixelFormat(HDC, int format, const PIXELFORMATDESCRIPTOR*)
{
    pixelFormat = format;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC) { return reinterpret_cast<HGLRC>(1); }

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    currentDc = dc;
    currentContext = context;
    return TRUE;
}

HGLRC WINAPI wglGetCurrentContext() { return currentContext; }

BOOL WINAPI wglSwapBuffers(HDC dc)
{
    RECT client{};
    GetClientRect(WindowFromDC(dc), &client);
    const HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    FillRect(dc, &client, yellow);
    DeleteObject(yellow);
    GdiFlush();
    return TRUE;
}

void WINAPI glClear(GLbitfield)
{
    RECT client{};
    GetClientRect(WindowFromDC(currentDc), &client);
    const COLORREF shown = GetPixel(currentDc, client.right - 1, client.bottom - 1);
    char line[64];
    std::snprintf(line, sizeof line, "frame %d starts on %u,%u,%u\n", ++frames, GetRValue(shown), GetGValue(shown),
        GetBValue(shown));
    Say(line);
}

void WINAPI glClearColor(GLfloat, GLfloat, GLfloat, GLfloat) {}
void WINAPI glColor3f(GLfloat, GLfloat, GLfloat) {}
void WINAPI glLineWidth(GLfloat) {}
void WINAPI glBegin(GLenum) {}
void WINAPI glVertex2d(GLdouble, GLdouble) {}
void WINAPI glEnd() {}

}  // extern "C"
