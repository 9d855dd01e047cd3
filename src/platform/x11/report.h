// How the layer tells the user something went wrong: one line on stderr.
#pragma once

#include <string>

// The text with every control character written out as an escape (\n, \t,
// \x1b, ...), so that it stays on one line whatever it holds.
std::string Escaped(const std::string& text);

// The program's name, whatever its executable was started as: what its
// lines begin with, and its window's class.
inline constexpr char programName[] = "koch-snowflake";

// One line on stderr, "koch-snowflake: <message>", the message escaped.
void Report(const std::string& message);

// Reports the message and ends the process with exit status 1, running no
// exit handlers: they might talk to an X server that is in trouble.
[[noreturn]] void Fatal(const std::string& message);
