/*
 * Keeps the latest GLFW error text in one string for callers to fetch, and prints messages to
 * stderr, after which Fatal also exits.
 */
#include "errors.h"

#include <GLFW/glfw3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::string latestError;

// Keeps the description of the window library's latest error.
void RememberError(int /*code*/, const char* description)
{
    latestError = description ? description : "";
}

}  // namespace

void WatchWindowSystemErrors()
{
    // GLFW accepts this before glfwInit, so a failed start can be recorded too.
    glfwSetErrorCallback(RememberError);
}

std::string LastWindowSystemError()
{
    return latestError;
}

void Report(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

void Fatal(const std::string& message)
{
    Report(message);
    std::exit(EXIT_FAILURE);
}
