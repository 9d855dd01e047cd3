#include "standins/recording_gl.h"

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

namespace {

std::vector<GlCall> calls;

GlCall& Record(GlCall::Kind kind)
{
    calls.push_back(GlCall{kind});
    return calls.back();
}

}  // namespace

const char* Name(GlCall::Kind kind)
{
    switch (kind) {
    case GlCall::CreateContext:
        return "wglCreateContext";
    case GlCall::MakeCurrent:
        return "wglMakeCurrent";
    case GlCall::ClearColor:
        return "glClearColor";
    case GlCall::Color:
        return "glColor3f";
    case GlCall::Clear:
        return "glClear";
    case GlCall::LineWidth:
        return "glLineWidth";
    case GlCall::Begin:
        return "glBegin";
    case GlCall::Vertex:
        return "glVertex2d";
    case GlCall::End:
        return "glEnd";
    case GlCall::Swap:
        return "SwapBuffers";
    }
    return "an unknown call";
}

const std::vector<GlCall>& RecordedCalls() { return calls; }

void ClearRecording() { calls.clear(); }

// The one rendering context this GL hands out.
static int context;

HGLRC APIENTRY wglCreateContext(HDC dc)
{
    Record(GlCall::CreateContext).handle[0] = dc;
    return reinterpret_cast<HGLRC>(&context);
}

BindingResult APIENTRY wglMakeCurrent(HDC dc, HGLRC rc)
{
    GlCall& call = Record(GlCall::MakeCurrent);
    call.handle[0] = dc;
    call.handle[1] = rc;
    return true;
}

BindingResult APIENTRY SwapBuffers(HDC dc)
{
    Record(GlCall::Swap).handle[0] = dc;
    return true;
}

void APIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    GlCall& call = Record(GlCall::ClearColor);
    call.arg[0] = red;
    call.arg[1] = green;
    call.arg[2] = blue;
    call.arg[3] = alpha;
}

void APIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    GlCall& call = Record(GlCall::Color);
    call.arg[0] = red;
    call.arg[1] = green;
    call.arg[2] = blue;
}

void APIENTRY glClear(GLbitfield mask) { Record(GlCall::Clear).bits = mask; }

void APIENTRY glLineWidth(GLfloat width) { Record(GlCall::LineWidth).arg[0] = width; }

void APIENTRY glBegin(GLenum mode) { Record(GlCall::Begin).bits = mode; }

void APIENTRY glVertex2d(GLdouble x, GLdouble y)
{
    GlCall& call = Record(GlCall::Vertex);
    call.arg[0] = x;
    call.arg[1] = y;
}

void APIENTRY glEnd() { Record(GlCall::End); }
