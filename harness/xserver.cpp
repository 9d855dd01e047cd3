#include "xserver.h"

#include "eventually.h"
#include "xwindow.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

XServer::XServer(Glx glx, const std::string& screen)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argv = {
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset", "-br"};
    if (glx == Glx::Off)
        argv.insert(argv.end(), {"-extension", "GLX"});
    process_ = std::make_unique<Process>(argv, Process::Environment{}, std::vector<int>{ready[1]});
    close(ready[1]);

    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + process_->Stderr());
    name_ = ":" + number;
}

WindowManager::WindowManager(const XServer& server)
{
    // An empty configuration directory: openbox's own defaults, whatever
    // the user running the tests has set up.
    char pattern[] = "/tmp/openbox-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    configHome_ = pattern;
    process_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
        Process::Environment{{"DISPLAY", server.Name()}, {"XDG_CONFIG_HOME", configHome_}});
    XConnection x(server.Name());
    if (!Eventually([&] { return x.WindowManagerAnswers(); }, std::chrono::seconds(10)))
        throw std::runtime_error("openbox did not start: " + process_->Stderr());
}

WindowManager::~WindowManager()
{
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(configHome_, ignored);
}
