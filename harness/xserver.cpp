#include "xserver.h"

#include "eventually.h"
#include "xwindow.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

// A display number few others would try. An X server left to find its own
// (-displayfd alone) takes the lowest free one, which is where a killed
// server's display would go at once; these are far above that, and each
// one is tried once (the TCP port, 6000 + the number, below the ports the
// kernel hands out on its own).
int UncommonDisplay()
{
    thread_local std::mt19937 pick{std::random_device{}()};
    return std::uniform_int_distribution<int>(1000, 25999)(pick);
}

}  // namespace

XServer::XServer(Glx glx, Size screen, Listen listen, int depth)
{
    // A display another server has already is refused, and another one tried.
    for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string display = ":" + std::to_string(UncommonDisplay());
        std::vector<std::string> argv = {"Xvfb", display, "-displayfd", std::to_string(ready[1]), "-screen", "0",
            std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" + std::to_string(depth),
            "-nolisten", "tcp", "-noreset", "-br"};
        if (glx == Glx::Off)
            argv.insert(argv.end(), {"-extension", "GLX"});
        else if (glx == Glx::Indirect)
            argv.emplace_back("+iglx");
        if (listen == Listen::AlsoTcp)
            argv.insert(argv.end(), {"-listen", "tcp", "-ac"});
        process_ = std::make_unique<Process>(argv, Process::Environment{}, std::vector<int>{ready[1]});
        close(ready[1]);

        // Xvfb writes its display number once it accepts connections, and
        // ends without a word where it cannot have the display.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        int polled = 0;
        while ((polled = poll(&wait, 1, 10000)) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (polled == 0)
            throw std::runtime_error("Xvfb did not start within 10 s: " + process_->Stderr());
        if (!number.empty())
            name_ = ":" + number;
    }
    if (name_.empty())
        throw std::runtime_error("Xvfb did not start: " + process_->Stderr());
}

int BindDisplaySocket(const std::string& name)
{
    // Linux's abstract socket name, which X servers listen on beside the
    // one in /tmp/.X11-unix and which clients try first.
    const std::string path = "/tmp/.X11-unix/X" + name.substr(1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const int bound = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bound >= 0 && bind(bound, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(bound);
        return -1;
    }
    return bound;
}

void XServer::Kill()
{
    // Xvfb's -displayfd takes the first display whose socket it can bind:
    // the killed server's socket name is bound here as soon as the server
    // is gone, and held (never listened on, so a client's connection is
    // refused) until this goes.
    process_->Kill([this] {
        if (heldDisplay_ < 0)
            heldDisplay_ = BindDisplaySocket(name_);
    });
}

XServer::~XServer()
{
    if (heldDisplay_ >= 0)
        close(heldDisplay_);
}

namespace {

// How each window manager is started and how it shows it is up.
struct Launch {
    WindowManager::Kind kind;
    // Whether it wants a session bus (for its settings, or to be quiet).
    bool sessionBus;
    // Whether it sets _NET_SUPPORTING_WM_CHECK.
    bool ewmh;
    // Whether it answers _NET_REQUEST_FRAME_EXTENTS for a window it does
    // not manage yet; it is up once it does. The others are up once they
    // manage a window.
    bool answersFrameRequest;
    std::vector<std::string> command;
    // A configuration file to write in its home first, if any: path and text.
    const char* configPath = nullptr;
    const char* config = nullptr;
};

using Kind = WindowManager::Kind;
const Launch launches[] = {
    {Kind::Openbox, false, true, true, {"openbox", "--sm-disable"}},
    {Kind::Icewm, false, true, true, {"icewm"}},
    {Kind::Xfwm4, true, true, true, {"xfwm4", "--compositor=off"}},
    {Kind::Jwm, false, true, true, {"jwm"}},
    {Kind::Metacity, true, true, true, {"metacity", "--sm-disable", "--no-composite"}},
    // Lists _NET_REQUEST_FRAME_EXTENTS among what it supports, but never answers it.
    {Kind::Fluxbox, false, true, false, {"fluxbox"}},
    // twm lets the user drag out a window that tells no position of its own,
    // and holds the whole server meanwhile; where no one can drag, it is to
    // place such a window itself. Its own fonts are X's core "variable",
    // which Xvfb lacks without the X fonts packages; "fixed" is built in.
    {Kind::Twm, false, false, false, {"twm"}, ".twmrc",
        "RandomPlacement\nTitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
        "IconManagerFont \"fixed\"\n"},
    // fvwm 2, whichever fvwm the alternatives name, with an empty
    // configuration of its own: the one it ships starts modules whose
    // windows come up over others for a while.
    {Kind::Fvwm, false, true, false, {"fvwm2"}, ".fvwm/config", ""},
    {Kind::Awesome, true, true, false, {"awesome"}},
};

// The table's row for that window manager.
const Launch& LaunchOf(Kind kind)
{
    for (const Launch& launch : launches)
        if (launch.kind == kind)
            return launch;
    throw std::logic_error("no such window manager");
}

// Reads one line from the descriptor, waiting up to ten seconds for it.
std::string ReadLine(int fd)
{
    std::string line;
    pollfd wait{fd, POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// A session bus daemon with that environment; sets `address` to where it listens.
std::unique_ptr<Process> StartSessionBus(const Process::Environment& environment, std::string& address)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    auto bus = std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(ready[1])},
        environment, std::vector<int>{ready[1]});
    close(ready[1]);
    address = ReadLine(ready[0]);
    close(ready[0]);
    if (address.empty())
        throw std::runtime_error("dbus-daemon did not start: " + bus->Stderr());
    return bus;
}

}  // namespace

std::string NameOf(WindowManager::Kind kind) { return LaunchOf(kind).command[0]; }

WindowManager::Home::Home()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/window-manager-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

WindowManager::Home::~Home()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

WindowManager::WindowManager(const XServer& server, Kind kind)
{
    const Launch& launch = LaunchOf(kind);
    // An empty home and configuration directories: the window manager's
    // own defaults, whatever the user running the tests has set up.
    const std::string& home = home_.Path();
    const std::string runtime = home + "/runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    if (launch.configPath) {
        const std::filesystem::path path = home + "/" + launch.configPath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << launch.config;
    }
    Process::Environment environment{{"DISPLAY", server.Name()}, {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_CACHE_HOME", home + "/.cache"}, {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_STATE_HOME", home + "/.local/state"}, {"XDG_RUNTIME_DIR", runtime}, {"SESSION_MANAGER", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
        // No accessibility bus for GTK's window managers to start.
        {"NO_AT_BRIDGE", "1"}, {"GTK_A11Y", "none"}};
    if (launch.sessionBus) {
        std::string address;
        bus_ = StartSessionBus(environment, address);
        environment["DBUS_SESSION_BUS_ADDRESS"] = address;
    }
    process_ = std::make_unique<Process>(launch.command, environment);

    XConnection x(server.Name());
    const auto up = [&] {
        if (launch.ewmh && !x.SupportingWindowManagerCheck())
            return false;
        return launch.answersFrameRequest ? x.WindowManagerAnswers()
                                          : x.WindowManagerManagesAWindow(std::chrono::seconds(2));
    };
    if (!Eventually(up, std::chrono::seconds(15)))
        throw std::runtime_error(NameOf(kind) + " did not start: " + process_->Stderr());
}

WindowManager::~WindowManager()
{
    process_.reset();
    bus_.reset();
}
