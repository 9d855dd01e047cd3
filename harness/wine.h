// Wine for the tests: a Wine prefix of their own in a temporary directory,
// the environment that runs Windows programs in it, and where Wine puts a
// window's client area.
#pragma once

#include "process.h"
#include "xwindow.h"

#include <chrono>
#include <string>

class WinePrefix {
public:
    // Makes the prefix (wineboot -i) with Wine drawing the windows' frames
    // itself (HKCU\Software\Wine\X11 Driver, Decorated=N), so that a window's
    // outer frame is the X window, and the display at that many pixels per
    // inch (HKCU\Control Panel\Desktop, LogPixels); then
    // waits for the prefix's server to end.
    explicit WinePrefix(int dpi = 96);
    // Ends the prefix's server (wineserver -k) and removes the prefix.
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // What runs a Windows program in this prefix on that display, Wine's own
    // messages off, drawn by Mesa's software rasteriser.
    Process::Environment Environment(const std::string& display) const;

    // Waits for the prefix's server to end (wineserver -w), as it does a
    // little after its last program; false if it has not by the timeout.
    bool WaitForServer(std::chrono::milliseconds timeout) const;

private:
    // Runs wine's tool with these arguments in the prefix, with no display;
    // throws if it fails or outlasts the timeout.
    void Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) const;

    std::string directory_, prefix_;
};

// The X window Wine made for a top-level window's client area (the largest
// of its children), and where it stands in the top-level window; noWindow
// if there is none.
struct ClientWindow {
    Window window = noWindow;
    Rect area{};
};
ClientWindow FindClientWindow(const std::string& display, Window topLevel);
