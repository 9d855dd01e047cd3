// Wine for the tests: a Wine prefix of their own in a temporary directory,
// the environment that runs Windows programs in it, and where Wine puts a
// window's client area.
#pragma once

#include "process.h"
#include "xwindow.h"

#include <chrono>
#include <string>

// Wine runs as harness/wine_tool.sh runs it: on this machine, or in the
// Debian root WINE_ROOT names; a prefix has the width WINEARCH asks for.
class WinePrefix {
public:
    // Makes the prefix as harness/wine_prefix.sh does (Wine drawing the
    // windows' frames itself, so that a window's outer frame is the X window;
    // Wine's own fonts; the display at that many pixels per inch) and waits
    // for the prefix's server to end. The locale's environment (WINE_LOCALE,
    // a UTF-8 locale, and the LOCPATH it is found in) makes the prefix and
    // runs its programs in that language; none, in English. A prefix in
    // English is a copy of the finished one WINE_PREFIX_TEMPLATE names,
    // where it names one (harness/wine_template.sh makes it).
    explicit WinePrefix(int dpi = 96, Process::Environment locale = {});
    // Ends the prefix's server and removes the prefix, as
    // harness/wine_end.sh does.
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // The environment that runs a Command in this prefix on that display,
    // drawn by Mesa's software rasteriser.
    Process::Environment Environment(const std::string& display) const;

    // What runs this Wine tool or Windows program (wine PROGRAM...) through
    // harness/wine_tool.sh, with Wine's settings of the tests; the process
    // has the tool's own process id.
    static std::vector<std::string> Command(const std::vector<std::string>& argv);

    // The prefix's directory.
    const std::string& Path() const { return prefix_; }

    // Waits for the prefix's server to end (wineserver -w), as it does a
    // little after its last program; false if it has not by the timeout.
    bool WaitForServer(std::chrono::milliseconds timeout) const;

private:
    // Ends the server of the prefix being made or used and removes that
    // folder, which holds the prefix.
    void End(const std::string& folder) const;

    std::string directory_, prefix_;
    Process::Environment locale_;
};

// The X window Wine made for a top-level window's client area (the largest
// of its children), and where it stands in the top-level window; noWindow
// if there is none.
struct WineClientWindow {
    Window window = noWindow;
    Rect area{};
};
WineClientWindow FindClientWindow(const std::string& display, Window topLevel);
