#include "connection.h"

#include "report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

Display* display = nullptr;
std::string errors;

// Opens /dev/null in place of any of stdin, stdout and stderr that is closed.
void OpenClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);  // takes the lowest free number: fd
}

// Remembers what the server reported; the program carries on.
int RememberError(Display* connection, XErrorEvent* error)
{
    char text[256] = "";
    XGetErrorText(connection, error->error_code, text, sizeof text);
    if (errors.empty())
        errors = std::string(text) + " (request " + std::to_string(error->request_code) + "." +
            std::to_string(error->minor_code) + ")";
    return 0;
}

// The X server has gone: nothing more can be shown, so say so and end.
int ConnectionLost(Display* connection)
{
    Fatal(std::string("lost the connection to the X server ") + DisplayString(connection));
}

}  // namespace

void OpenConnection()
{
    OpenClosedStandardDescriptors();
    // A write to a connection or a stderr whose other end has gone fails
    // with EPIPE instead of killing the program; Xlib then reports the loss.
    std::signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(RememberError);
    XSetIOErrorHandler(ConnectionLost);

    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        Fatal("no X display to open the window on: DISPLAY is not set");
    display = XOpenDisplay(nullptr);
    if (!display)
        Fatal(std::string("cannot open the X display \"") + name + "\"");
}

Display* Connection() { return display; }

void CloseConnection()
{
    if (display)
        XCloseDisplay(display);
    display = nullptr;
}

Atom Intern(const char* name) { return XInternAtom(display, name, False); }

std::string TakeErrors()
{
    std::string taken;
    taken.swap(errors);
    return taken;
}
