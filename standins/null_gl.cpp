// A GL that does nothing, with a binding to match: linked in place of the
// system's, it leaves of a frame only the drawing's own arithmetic and calls.

#include "platform/gl.h"
#include "platform/wgl.h"

// The one rendering context this GL hands out.
static int context;

HGLRC wglCreateContext(HDC) { return reinterpret_cast<HGLRC>(&context); }

bool wglMakeCurrent(HDC, HGLRC) { return true; }

bool SwapBuffers(HDC) { return true; }

void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glClear(GLbitfield) {}
void glLineWidth(GLfloat) {}
void glBegin(GLenum) {}
void glVertex2d(GLdouble, GLdouble) {}
void glEnd() {}
