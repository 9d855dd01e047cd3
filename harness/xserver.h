// X servers and window managers of the tests' own: an Xvfb on a free
// display, and openbox on it. Each is stopped when it goes out of scope.
#pragma once

#include "process.h"

#include <chrono>
#include <memory>
#include <string>

class XServer {
public:
    // GLX for direct contexts only, as Xvfb has it by default; none; or
    // indirect contexts allowed too (+iglx), which a client asks for with
    // LIBGL_ALWAYS_INDIRECT=1, as over ssh -X.
    enum class Glx { On, Off, Indirect };

    // The screen, in pixels.
    struct Size {
        int width, height;
    };

    // Whether it also listens on TCP, on the loopback as on every address.
    enum class Listen { Local, AlsoTcp };

    // The screen's depth, in bits a pixel.
    explicit XServer(Glx glx = Glx::On, Size screen = {1280, 1024}, Listen listen = Listen::Local, int depth = 24);

    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name, ":N".
    const std::string& Name() const { return name_; }
    // The server dies at once, as in a crash. Its display stays taken until
    // this goes: a client that has not connected yet is to find no server
    // there, not the next one started, which Xvfb's -displayfd puts on the
    // lowest free display.
    void Kill();
    pid_t Pid() const { return process_->Pid(); }
    // Whether the server is still running (it has not died of a request).
    bool Running() { return !process_->Wait(std::chrono::milliseconds(0)); }

private:
    std::string name_;
    std::unique_ptr<Process> process_;
    // The killed server's socket name, bound here since Kill(), or -1.
    int heldDisplay_ = -1;
};

// A socket bound to the display's socket name (":N"), never listened on, so
// that no server can take the display and a client's connection there is
// refused; or -1 where another socket has the name.
int BindDisplaySocket(const std::string& name);

class WindowManager {
public:
    // Window managers from Debian's packages. Each starts with a home and
    // configuration directories of its own, empty: its own defaults,
    // whatever the user running the tests has set up.
    enum class Kind { Openbox, Icewm, Xfwm4, Jwm, Metacity, Fluxbox, Twm, Fvwm, Awesome };

    // Starts the window manager on the server and waits until it manages
    // the screen.
    explicit WindowManager(const XServer& server, Kind kind = Kind::Openbox);
    ~WindowManager();
    // The window manager dies at once, as in a crash.
    void Kill() { process_->Kill(); }
    // Holds it stopped (SIGSTOP) until Resume(); whether it was seen stopped
    // within the timeout.
    bool Suspend(std::chrono::milliseconds timeout) { return process_->Suspend(timeout); }
    void Resume() { process_->Resume(); }
    pid_t Pid() const { return process_->Pid(); }

private:
    // A directory of its own under $TMPDIR (or /tmp), removed with all in it when the
    // window manager goes, or when it does not start.
    class Home {
    public:
        Home();
        ~Home();
        Home(const Home&) = delete;
        Home& operator=(const Home&) = delete;
        const std::string& Path() const { return path_; }

    private:
        std::string path_;
    };

    // Made first and removed last, after the processes that use it.
    Home home_;
    // A session bus of its own, for those that want one.
    std::unique_ptr<Process> bus_;
    std::unique_ptr<Process> process_;
};

// The window manager's name, as its command is spelled.
std::string NameOf(WindowManager::Kind kind);
