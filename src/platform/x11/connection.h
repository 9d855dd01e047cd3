// The program's one connection to the X server, and how it reacts to what
// the server reports.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Opens the connection named by DISPLAY; without one the program cannot
// run, and ends with one line. Closed standard descriptors are first opened
// on /dev/null, so that the connection never takes the place of stderr.
void OpenConnection();

// The connection; null before OpenConnection.
Display* Connection();

// Closes it, when the program is done with the window system.
void CloseConnection();

// Ends the program as the server's loss does if the connection has gone,
// once the server has answered every request made so far: for a failure
// that may be the loss itself, before it is told as anything else. Mesa's
// GLX can fail of the loss, reading its replies through XCB, before Xlib
// has noticed it.
void EndIfConnectionLost();

// An atom of this connection, by name.
Atom Intern(const char* name);

// The X errors of the requests made while it lives, set around the calls
// whose failure the code that makes them must know of. Errors are never
// fatal by themselves: the requests of other clients can make ours fail at
// any time (the window manager's windows can go while they are looked at),
// so the errors of requests made outside any capture are dropped, and what
// depends on such a request checks its result. One capture lives at a
// time: an error belongs to it if its request was made since it began,
// and a second one made while it lives is a fault of the program's
// (std::logic_error).
class XErrorCapture {
public:
    XErrorCapture();
    ~XErrorCapture();
    XErrorCapture(const XErrorCapture&) = delete;
    XErrorCapture& operator=(const XErrorCapture&) = delete;

    // The first error of its requests, described, once the server has
    // answered every request made so far (Xlib reports an error only when
    // the server's answer comes); "" if there was none.
    std::string FirstError();

    // Gives the error to the capture, described, if it belongs to the one
    // there is now and that one has none yet: what the connection's error handler
    // (RememberError) does with each error. An error no capture takes is not
    // even described.
    static void Remember(Display* connection, const XErrorEvent& error);

private:
    unsigned long since_;
    std::string first_;
};
