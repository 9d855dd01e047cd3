#include "wine.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

using namespace std::chrono_literals;

WinePrefix::WinePrefix(int dpi)
{
    char pattern[] = "/tmp/koch-snowflake-wine-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    prefix_ = directory_ + "/prefix";
    Run({"wineboot", "-i"}, 120s);
    Run({"wine", "reg", "add", R"(HKCU\Software\Wine\X11 Driver)", "/v", "Decorated", "/d", "N", "/f"}, 60s);
    Run({"wine", "reg", "add", R"(HKCU\Control Panel\Desktop)", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
            std::to_string(dpi), "/f"},
        60s);
    if (!WaitForServer(60s))
        throw std::runtime_error("the Wine server of " + prefix_ + " did not end");
}

WinePrefix::~WinePrefix()
{
    Process kill({"wineserver", "-k"}, Environment(""));
    if (!kill.Wait(30s))
        kill.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

Process::Environment WinePrefix::Environment(const std::string& display) const
{
    // Wine writes a window's WM_NAME in the locale's encoding: a UTF-8
    // one, as on any current desktop, whatever the test runner has.
    Process::Environment environment{{"WINEPREFIX", prefix_}, {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml="}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"WAYLAND_DISPLAY", std::nullopt},
        {"LANG", "C.UTF-8"}, {"LC_ALL", std::nullopt}};
    environment.emplace("DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display));
    return environment;
}

bool WinePrefix::WaitForServer(std::chrono::milliseconds timeout) const
{
    Process wait({"wineserver", "-w"}, Environment(""));
    if (wait.Wait(timeout))
        return true;
    wait.Kill();
    return false;
}

void WinePrefix::Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) const
{
    Process tool(argv, Environment(""));
    const auto status = tool.Wait(timeout);
    if (!status) {
        tool.Kill();
        throw std::runtime_error(argv[0] + " did not finish in " + prefix_);
    }
    if (DescribeStatus(*status) != "exit 0")
        throw std::runtime_error(argv[0] + " failed, " + DescribeStatus(*status) + ": " + tool.Stderr());
}

ClientWindow FindClientWindow(const std::string& display, Window topLevel)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        throw std::runtime_error("cannot open display " + display);
    ClientWindow client;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection, topLevel, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(connection, children[i], &attributes))
                continue;
            if (attributes.width * attributes.height > client.area.width * client.area.height)
                client = {children[i], {attributes.x, attributes.y, attributes.width, attributes.height}};
        }
        XFree(children);
    }
    XCloseDisplay(connection);
    return client;
}
