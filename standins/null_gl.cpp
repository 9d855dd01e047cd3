// A GL that does nothing, with a binding to match: linked in place of the
// system's, it leaves of a frame only the drawing's own arithmetic and calls.

#include "platform/gl.h"
#include "platform/wgl.h"

// These functions stand in for the system's, so each is defined with the
// system's calling convention, APIENTRY: nothing on Linux, __stdcall on
// 32-bit Windows, where the binding's WINAPI is the same convention. The
// binding's calls return what the system's declare (bool on X11, BOOL on
// Windows). On Windows the declarations carry no dllimport (see the Windows
// backend's window_system.h), so defining them here is defining them, and
// the program's objects call these in place of the system's.
using BindingResult = decltype(SwapBuffers(HDC{}));

// The one rendering context this GL hands out.
static int context;

HGLRC APIENTRY wglCreateContext(HDC) { return reinterpret_cast<HGLRC>(&context); }

BindingResult APIENTRY wglMakeCurrent(HDC, HGLRC) { return true; }

BindingResult APIENTRY SwapBuffers(HDC) { return true; }

void APIENTRY glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void APIENTRY glColor3f(GLfloat, GLfloat, GLfloat) {}
void APIENTRY glClear(GLbitfield) {}
void APIENTRY glLineWidth(GLfloat) {}
void APIENTRY glBegin(GLenum) {}
void APIENTRY glVertex2d(GLdouble, GLdouble) {}
void APIENTRY glEnd() {}
