#include "gl_status.h"

namespace {

using CurrentContextFunction = HGLRC(WINAPI*)();

// opengl32's wglGetCurrentContext, if the process has the system's GL.
CurrentContextFunction CurrentContextQuery()
{
    const HMODULE gl = GetModuleHandleW(L"opengl32.dll");
    if (!gl)
        return nullptr;
    return reinterpret_cast<CurrentContextFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(gl, "wglGetCurrentContext")));
}

}  // namespace

std::string RenderingProblem(HWND window)
{
    const CurrentContextFunction currentContext = CurrentContextQuery();
    if (!currentContext || currentContext())
        return {};
    // The window's class gives it a device context of its own: the one the
    // create event took.
    const HDC dc = GetDC(window);
    std::string reason;
    if (!dc)
        reason = "the window has no device context";
    else if (DescribePixelFormat(dc, 1, 0, nullptr) == 0)
        reason = "the system offers no pixel format for windows";
    else if (GetPixelFormat(dc) == 0)
        reason = "no pixel format could be set on the window";
    else
        reason = "the system's OpenGL made no rendering context for the window";
    if (dc)
        ReleaseDC(window, dc);
    return "drawing is unavailable: no OpenGL context for the window: " + reason;
}
