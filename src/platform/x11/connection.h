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

// An atom of this connection, by name.
Atom Intern(const char* name);

// The errors the X server reported since the last call, described; "" if
// none. Errors are never fatal by themselves: the requests of other clients
// can make ours fail at any time, and what depends on a request checks it.
std::string TakeErrors();
