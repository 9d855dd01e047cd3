// What GLX offers the tests' own connection, to compare the program's
// window with.
#pragma once

#include <string>

// The visual of the first configuration GLX offers on the display for a
// double-buffered RGBA window; 0 if there is none.
unsigned long FirstWindowConfigVisual(const std::string& display);
