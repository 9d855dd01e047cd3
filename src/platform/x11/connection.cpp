#include "connection.h"

#include "error_names.h"
#include "messages.h"
#include "report.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

Display* display = nullptr;
// The error capture there is now, if any.
XErrorCapture* current = nullptr;
// What a fault after the server's loss says, made ready beforehand: a
// signal handler cannot build it.
std::string lossLine;
int connectionFd = -1;
struct sigaction previousSegv = {}, previousBus = {};

// Every atom the backend names, asked for together as the connection opens
// and taken at the first Intern: the replies come in with the GL's first
// round trip, so that over a remote link they cost none of their own.
const char* const atomNames[] = {"COMPOUND_TEXT", "UTF8_STRING", "WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME",
    "_NET_WM_ICON_NAME", "_NET_WM_PID", "WM_CLIENT_MACHINE", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING",
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"};
constexpr std::size_t atomCount = std::size(atomNames);
xcb_intern_atom_cookie_t atomCookies[atomCount] = {};
// None where the server's answer has not been taken, or was no atom.
Atom atoms[atomCount] = {};
bool atomsAsked = false;

// Sends the interning of every atom; nothing is waited for.
void AskAtoms()
{
    xcb_connection_t* connection = XGetXCBConnection(display);
    for (std::size_t i = 0; i < atomCount; ++i)
        atomCookies[i] =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
    atomsAsked = true;
}

// Takes the answers to AskAtoms, once. One that failed (its error is no
// fault of the program's) is asked for again through Xlib when used.
void TakeAtoms()
{
    if (!atomsAsked)
        return;
    atomsAsked = false;
    xcb_connection_t* connection = XGetXCBConnection(display);
    for (std::size_t i = 0; i < atomCount; ++i) {
        xcb_generic_error_t* error = nullptr;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, atomCookies[i], &error);
        std::free(error);
        atoms[i] = reply ? reply->atom : None;
        std::free(reply);
    }
}

// Opens /dev/null in place of any of stdin, stdout and stderr that is closed.
void OpenClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);  // takes the lowest free number: fd
}

// Gives what the server reported to the capture around its request, if
// there is one; the program carries on.
int RememberError(Display* connection, XErrorEvent* error)
{
    XErrorCapture::Remember(connection, *error);
    return 0;
}

// The X server has gone: nothing more can be shown, so say so and end.
int ConnectionLost(Display* connection)
{
    // Translators: %s is the X display's name, such as ":0".
    Fatal(Formatted(Tr("lost the connection to the X server %s"), DisplayString(connection)));
}

// Mesa's GLX reads some of the server's replies without checking them: if
// the server goes away in the middle of one of its calls, it follows the
// missing reply and faults. A fault while the connection has hung up is the
// server's loss, and ends the program as that loss does. Any other fault is
// a crash like any other: the handler that was there before (the default,
// or a sanitizer's) is put back and the fault comes again.
void FaultAfterLoss(int signal, siginfo_t* info, void* /*context*/)
{
    pollfd connection{connectionFd, 0, 0};
    if (connectionFd >= 0 && poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR))) {
        const ssize_t written = write(STDERR_FILENO, lossLine.data(), lossLine.size());
        static_cast<void>(written);
        _exit(EXIT_FAILURE);
    }
    sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
    // A fault comes again by itself; a signal another process sent is sent
    // again, to be taken as before.
    if (info->si_code <= 0)
        raise(signal);
}

// Watches for faults after the server's loss.
void CatchFaultsAfterLoss()
{
    struct sigaction action = {};
    action.sa_sigaction = FaultAfterLoss;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv);
    sigaction(SIGBUS, &action, &previousBus);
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
        Fatal(Tr("no X display to open the window on: DISPLAY is not set"));
    // The program reads no keys: Xlib is not to set up the keyboard
    // extension, which costs two round trips as the connection opens.
    XkbIgnoreExtension(True);
    display = XOpenDisplay(nullptr);
    if (!display)
        // Translators: %s is the DISPLAY variable's value, as it is set.
        Fatal(Formatted(Tr("cannot open the X display \"%s\""), name));
    connectionFd = ConnectionNumber(display);
    lossLine = std::string(programName) + ": " +
        Escaped(Formatted(Tr("lost the connection to the X server %s"), DisplayString(display))) + "\n";
    CatchFaultsAfterLoss();
    AskAtoms();
}

Display* Connection() { return display; }

void EndIfConnectionLost()
{
    if (!display)
        return;
    XSync(display, False);
    pollfd connection{connectionFd, 0, 0};
    if (xcb_connection_has_error(XGetXCBConnection(display)) ||
        (poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR))))
        ConnectionLost(display);
}

void CloseConnection()
{
    if (display)
        XCloseDisplay(display);
    display = nullptr;
    connectionFd = -1;
}

Atom Intern(const char* name)
{
    TakeAtoms();
    for (std::size_t i = 0; i < atomCount; ++i)
        if (atoms[i] != None && std::strcmp(name, atomNames[i]) == 0)
            return atoms[i];
    return XInternAtom(display, name, False);
}

XErrorCapture::XErrorCapture() : since_(display ? NextRequest(display) : 0)
{
    if (current)
        throw std::logic_error("an X error capture made while another lives");
    current = this;
}

XErrorCapture::~XErrorCapture() { current = nullptr; }

std::string XErrorCapture::FirstError()
{
    if (display)
        XSync(display, False);
    return first_;
}

void XErrorCapture::Remember(Display* connection, const XErrorEvent& error)
{
    if (!current || error.serial < current->since_ || !current->first_.empty())
        return;
    char text[256] = "";
    XGetErrorText(connection, error.error_code, text, sizeof text);
    current->first_ = DescribedError(text, error.request_code, error.minor_code);
}
