// What the hostile tests share: the fake window manager, the program's
// first frame waited for and checked, and its stderr read line by line.
#pragma once

#include "harness/process.h"
#include "harness/xserver.h"
#include "harness/xwindow.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Starts the tests' own window manager (see fake_wm.cpp) with those
// arguments, and waits until it has taken the screen.
std::unique_ptr<Process> StartFakeWindowManager(const XServer& server, const std::vector<std::string>& arguments);

// Waits up to 10 s for the program's window to become viewable; noWindow
// if it has not, or the program has ended.
Window WaitForWindow(XConnection& x, Process& program);

// stderr holds exactly one line, and it starts "koch-snowflake: ".
::testing::AssertionResult IsOneProgramLine(const std::string& error);

// The program's environment plus that library preloaded, after any the
// sanitized run preloads.
std::string PreloadWith(const std::string& library);

// Whether the program still runs or how it ended, and what it said: for
// failure messages.
std::string Fate(Process& program);

// A fixture's start: a server of its own (openbox on it if asked), the
// program with those environment changes, its window shown and its first
// frame drawn and kept.
class ProgramOnItsOwnServer : public ::testing::Test, protected ProgramOnAServer {
protected:
    void Start(bool underOpenbox = false, const Process::Environment& environment = {});
};

// A row of a table of cases prints as its name in GoogleTest's messages;
// each test file's namespace brings it in with `using ::PrintTo;`.
template <class Case>
concept NamedCase = std::convertible_to<decltype(Case::name), const char*>;
template <NamedCase Case>
void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;  // not the row's bytes, as GoogleTest would print
}
