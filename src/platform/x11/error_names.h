// How an X error is named in a message: by the name Xlib gives it, with a
// short description in the user's language.
#pragma once

#include <string>

// The error Xlib describes as `xlibText` (XGetErrorText's "BadValue
// (integer parameter out of range for operation)", or GLX's
// "GLXBadFBConfig"), of the request `major`.`minor`: its name, then in one
// pair of brackets the description in the language of the messages, for
// the errors the program knows (the core protocol's and GLX's), and the
// request: "BadValue (integer parameter out of range for operation;
// request 150.24)". Any other error has its name and the request alone, so
// that no English text of Xlib's stands in a line of another language.
std::string DescribedError(const std::string& xlibText, int major, int minor);
