// Rendering contexts on GLX: binding them, and presenting frames.

#include "platform/wgl.h"

#include "connection.h"
#include "gl_window_size.h"
#include "messages.h"
#include "native_window.h"
#include "platform/gl.h"
#include "report.h"

#include <GL/glx.h>

#include <algorithm>
#include <string>

namespace {

// The GL error's name.
std::string ErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        // Translators: an OpenGL error code the program has no name for.
        return Formatted(Tr("GL error %u"), error);
    }
}

// What the current context is, as the GL says; "" where it says nothing.
std::string GlVersion()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version ? version : "";
}

// Whether the GL behind the current context can draw at all: one that
// names no version draws nothing, and what it answers to queries means
// nothing either. Said once. Mesa's indirect contexts (the GL sent over the
// X connection for the server to render, as under ssh -X) are like that on
// a server that allows them but cannot render them.
bool Draws(RenderingContext& rc)
{
    if (!GlVersion().empty())
        return true;
    // Translators: the kind of OpenGL context the GL gave, said in the
    // brackets of "...draws nothing (%s)".
    const char* kind = Tr("a direct context");
    if (!glXIsDirect(Connection(), rc.glx))
        // Translators: the other kind of context, said in the same brackets.
        kind = Tr("an indirect context, rendered by the X server");
    // Translators: %s is "a direct context" or "an indirect context,
    // rendered by the X server".
    Report(Formatted(Tr("drawing is unavailable: the GL reports no version and draws nothing (%s)"), kind));
    rc.errorReported = true;
    return false;
}

// The largest window the GL can draw into, noted and told to the window
// manager; none is known where the GL gives nonsense.
void NoteLimits(RenderingContext& rc)
{
    GLint viewport[2] = {0, 0}, texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    rc.maxWidth = std::min(viewport[0], texture);
    rc.maxHeight = std::min(viewport[1], texture);
    if (rc.maxWidth <= 0 || rc.maxHeight <= 0) {
        rc.maxWidth = rc.maxHeight = 0;
        return;
    }
    LimitNativeWindowSize(*rc.window, rc.maxWidth, rc.maxHeight);
    LimitGlWindowSize(static_cast<unsigned>(rc.maxWidth), static_cast<unsigned>(rc.maxHeight));
}

// The first binding: the viewport becomes the client area as it is now,
// and, where the GL can draw, its limits are noted.
void FirstBinding(RenderingContext& rc)
{
    const NativeWindow& window = *rc.window;
    glViewport(0, 0, window.told.width, window.told.height);
    rc.drawableSize = window.told;
    if (Draws(rc))
        NoteLimits(rc);
    rc.bound = true;
}

// The viewport, where the client was fitted to its frame only after the
// first binding and the window now has that size: the client area as the
// first binding would have seen it, had the window manager been quicker.
void RetakeViewport(NativeWindow& window)
{
    glViewport(0, 0, window.told.width, window.told.height);
    window.fittedLate = false;
}

// Whether the window's size has changed since the context was first bound,
// with no frame presented yet: a window manager can resize a window as it
// maps it.
bool ResizedBeforeTheFirstFrame(const RenderingContext& rc)
{
    const NativeWindow& window = *rc.window;
    return rc.bound && !window.presented && window.told != rc.drawableSize;
}

// Makes the GLX window for the window anew, with its pixel format, and has
// the size the GL reads for it guarded.
void MakeDrawable(DeviceContext& dc)
{
    Display* display = Connection();
    dc.drawable = glXCreateWindow(display, dc.config, dc.window->id, nullptr);
    GuardGlWindowSize(display, dc.window->id, dc.drawable);
}

// Mesa's software rasteriser reads a drawable's size when the drawable is
// first bound and after each swap, not at later bindings: a window resized
// before its first frame would have that frame drawn at its old size, into
// its top-left corner. A new GLX window for it is read afresh. Only one
// GLX window at a time can be made for an X window.
void RenewDrawable(DeviceContext& dc)
{
    Display* display = Connection();
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyWindow(display, dc.drawable);
    MakeDrawable(dc);
    dc.window->rc.drawableSize = dc.window->told;
}

}  // namespace

HGLRC wglCreateContext(HDC dc)
{
    const auto unavailable = [](const std::string& reason) {
        // Where GLX failed because the server has gone, that is what is told.
        EndIfConnectionLost();
        // Translators: %s is the reason, one of the messages that follow
        // ("the X server has no GLX extension").
        Report(Formatted(Tr("drawing is unavailable: no OpenGL context for the window: %s"), reason.c_str()));
        return nullptr;
    };
    if (!dc)
        // Translators: a reason, said after "drawing is unavailable: no
        // OpenGL context for the window:", as are those that follow.
        return unavailable(Tr("there is no window"));
    if (dc->searched && !dc->glx)
        return unavailable(Tr("the X server has no GLX extension"));
    if (dc->searched && dc->configCount == 0)
        return unavailable(Tr("GLX offers no double-buffered RGBA configuration for windows"));
    if (!dc->config)
        return unavailable(Tr("no pixel format is set on the window"));
    RenderingContext& rc = dc->window->rc;
    XErrorCapture creating;
    rc.glx = glXCreateNewContext(Connection(), dc->config, GLX_RGBA_TYPE, nullptr, True);
    if (!rc.glx)
        // Translators: a reason said after "no OpenGL context for the
        // window:"; "one" is an OpenGL context, and %s is the X error, such
        // as "BadValue (integer parameter out of range for operation;
        // request 150.24)".
        return unavailable(Formatted(Tr("GLX could not create one: %s"), creating.FirstError().c_str()));
    return &rc;
}

bool wglMakeCurrent(HDC dc, HGLRC rc)
{
    Display* display = Connection();
    if (!dc && !rc)
        return !display || glXMakeContextCurrent(display, None, None, nullptr);
    if (!dc || !rc || !rc->glx || rc->window != dc->window || !dc->drawable)
        return false;
    // Before the first binding the window is shown and framed, so that the
    // GL and the viewport take the client area as it will stay.
    if (!rc->bound)
        ShowNativeWindow(*dc->window);
    if (ResizedBeforeTheFirstFrame(*rc))
        RenewDrawable(*dc);
    if (!glXMakeContextCurrent(display, dc->drawable, dc->drawable, rc->glx))
        return false;
    if (!rc->bound)
        FirstBinding(*rc);
    if (dc->window->fittedLate && dc->window->told == dc->window->asked)
        RetakeViewport(*dc->window);
    return true;
}

bool SwapBuffers(HDC dc)
{
    if (!dc || !dc->drawable || !dc->window->rc.glx)
        return false;
    RenderingContext& rc = dc->window->rc;
    // A GL that cannot draw the frame says so by an error; said once, and
    // later frames still try.
    if (glXGetCurrentContext() == rc.glx) {
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR && !rc.errorReported) {
            // Translators: the OpenGL error, such as GL_INVALID_OPERATION,
            // then the GL's version, such as "4.5 (Compatibility Profile)
            // Mesa 22.3.6".
            Report(Formatted(Tr("drawing is unavailable: the GL could not draw the frame (%s, OpenGL %s)"),
                ErrorName(error).c_str(), GlVersion().c_str()));
            rc.errorReported = true;
        }
    }
    glXSwapBuffers(Connection(), dc->drawable);
    NativeWindow& window = *dc->window;
    if (!window.presented) {
        // From the first frame on, what the window shows is the program's
        // own: exposes are not first filled with the background.
        XSetWindowBackgroundPixmap(Connection(), window.id, None);
        window.presented = true;
    }
    return true;
}
