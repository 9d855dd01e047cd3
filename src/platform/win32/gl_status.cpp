#include "gl_status.h"

#include "resource_ids.h"
#include "strings.h"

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
    unsigned reason = TEXT_NO_RENDERING_CONTEXT;
    if (!dc)
        reason = TEXT_NO_DEVICE_CONTEXT;
    else if (DescribePixelFormat(dc, 1, 0, nullptr) == 0)
        reason = TEXT_NO_PIXEL_FORMATS;
    else if (GetPixelFormat(dc) == 0)
        reason = TEXT_PIXEL_FORMAT_NOT_SET;
    if (dc)
        ReleaseDC(window, dc);
    return LoadedString(TEXT_NO_GL_CONTEXT, LoadedString(reason));
}
