/*
 * Makes, uses and removes a Wine prefix by running shell scripts as child processes, most of them
 * under a time limit. A program is run by pairing Command, which puts the tool script in front,
 * with Environment, which points it at the current prefix. Both attempts at a prefix lie in one
 * temporary directory, so removing that clears everything. The search for a client window stands
 * apart and asks the X server directly.
 */
#include "wine.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Makes a prefix there as harness/wine_prefix.sh does, a copy of the
// template where one is given; what went wrong, or nothing.
std::string MakePrefix(
    const std::string& prefix, int dpi, const std::string& from, const Process::Environment& environment)
{
    std::vector<std::string> command{"bash", WINE_HARNESS_DIRECTORY "/wine_prefix.sh", prefix, std::to_string(dpi)};
    if (!from.empty())
        command.push_back(from);
    Process make(command, environment);
    const auto status = make.Wait(240s);
    if (!status) {
        make.Kill();
        return "it was not made in 240 s";
    }
    if (DescribeStatus(*status) != "exit 0")
        return DescribeStatus(*status) + ": " + make.Stderr();
    return "";
}

}  // namespace

// prefix_ is set before each attempt because Environment and End read it. The first success
// returns; after two failures the exception carries the text of both.
WinePrefix::WinePrefix(int dpi, Process::Environment locale) : locale_(std::move(locale))
{
    char pattern[] = "/tmp/koch-snowflake-wine-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    // Wine has once been seen to fail a new prefix's first start
    // ("could not load kernel32.dll") on a loaded machine; a second prefix
    // is made then, and the failure said.
    // The run's template is a prefix in English: one in another language is
    // made in it.
    const char* const named = std::getenv("WINE_PREFIX_TEMPLATE");
    const std::string from = named && locale_.empty() ? named : "";
    std::string failures;
    for (const char* name : {"/prefix", "/prefix-again"}) {
        prefix_ = directory_ + name;
        const std::string failure = MakePrefix(prefix_, dpi, from, Environment(""));
        if (failure.empty()) {
            if (!failures.empty())
                std::fprintf(stderr, "A Wine prefix was made again: %s", failures.c_str());
            return;
        }
        failures += "making " + prefix_ + " failed, " + failure + "\n";
        // The failed attempt's server is ended and its folder removed before the next one begins.
        End(prefix_);
    }
    // The destructor does not run for a constructor that throws, so the directory is removed here.
    End(directory_);
    throw std::runtime_error(failures);
}

// For example, wineserver -w becomes the script's path, wineserver, -w.
std::vector<std::string> WinePrefix::Command(const std::vector<std::string>& argv)
{
    std::vector<std::string> command{WINE_HARNESS_DIRECTORY "/wine_tool.sh"};
    command.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        command.push_back(argument);
    return command;
}

WinePrefix::~WinePrefix() { End(directory_); }

// Whatever the script leaves is removed afterwards, even if it had to be killed after 90 seconds.
// Errors in that removal are ignored, as this also runs from the destructor.
void WinePrefix::End(const std::string& folder) const
{
    Process end({"bash", WINE_HARNESS_DIRECTORY "/wine_end.sh", prefix_, folder}, Environment(""));
    if (!end.Wait(90s))
        end.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

Process::Environment WinePrefix::Environment(const std::string& display) const
{
    // Wine's own settings are harness/wine_tool.sh's.
    Process::Environment environment{
        {"WINEPREFIX", prefix_}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"WAYLAND_DISPLAY", std::nullopt}};
    // An empty display takes DISPLAY out of the child's environment rather than setting it empty;
    // the scripts and wineserver are run that way.
    environment.emplace("DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display));
    // insert keeps the entries already there, so the locale cannot replace the prefix or the
    // display settings.
    environment.insert(locale_.begin(), locale_.end());
    return environment;
}

bool WinePrefix::WaitForServer(std::chrono::milliseconds timeout) const
{
    Process wait(Command({"wineserver", "-w"}), Environment(""));
    if (wait.Wait(timeout))
        return true;
    // This kills the waiting tool that was started here; nothing is sent to the server itself by
    // this call.
    wait.Kill();
    return false;
}

// Uses a connection of its own, closed before returning. If the window's children cannot be
// listed, the result keeps its noWindow default.
WineClientWindow FindClientWindow(const std::string& display, Window topLevel)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        throw std::runtime_error("cannot open display " + display);
    WineClientWindow client;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection, topLevel, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(connection, children[i], &attributes))
                continue;
            // The area starts at zero, so an empty child is not chosen, and of two equal ones the
            // earlier stays. Between 555 by 30 (16650) and 545 by 520 (283400) the second wins.
            if (attributes.width * attributes.height > client.area.width * client.area.height)
                client = {children[i], {attributes.x, attributes.y, attributes.width, attributes.height}};
        }
        XFree(children);
    }
    XCloseDisplay(connection);
    return client;
}
