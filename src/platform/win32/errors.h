// How the backend tells the user what went wrong. A GUI program has no
// console: every message goes to the debugger's output, and to stderr as
// well when the program was started with one.
#pragma once

#include <window_system.h>

#include <string>

// One line, "<program>: <message>", to OutputDebugStringW and to stderr.
void Report(const std::string& message);

// Reports the message and shows it in a warning message box owned by that
// window; returns when the user has closed the box.
void Warn(HWND owner, const std::string& message);

// Reports the message, shows it in a message box, and ends the process with
// exit status 1.
[[noreturn]] void Fatal(const std::string& message);
