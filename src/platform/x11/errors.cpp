#include "errors.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::string latestError;

// Keeps the description of the window library's latest error.
void RememberError(int /*code*/, const char* description) { latestError = description ? description : ""; }

// The X server has gone: nothing more can be shown, so say so and end at
// once, running no exit handlers that might talk to the dead connection.
int ConnectionLost(Display* display)
{
    Report(std::string("lost the connection to the X server ") + DisplayString(display));
    _exit(EXIT_FAILURE);
}

}  // namespace

void WatchWindowSystemErrors()
{
    glfwSetErrorCallback(RememberError);
    XSetIOErrorHandler(ConnectionLost);
}

std::string LastWindowSystemError() { return latestError; }

void Report(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

void Fatal(const std::string& message)
{
    Report(message);
    std::exit(EXIT_FAILURE);
}
