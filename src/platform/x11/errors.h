// What the window library reports going wrong, and how the layer tells the user.
#pragma once

#include <string>

// From now on, remembers the window library's latest error report, and ends
// the program with one line if the connection to the X server is lost.
void WatchWindowSystemErrors();

// The latest error the window library reported, or "" if none.
std::string LastWindowSystemError();

// One line on stderr, "<program>: <message>", and nothing else.
void Report(const std::string& message);

// Reports the message and ends the process with exit status 1.
[[noreturn]] void Fatal(const std::string& message);
