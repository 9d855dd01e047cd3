// Preloaded into the program: its GL context cannot be made, as when Mesa's
// GLX fails, while the X server (LOSS_SERVER_PID) is held stopped; the
// server is killed a moment later. The program, which can tell nothing of
// the loss yet when the failure comes, must wait for the server's answer
// before it says why there is no drawing.

#include <GL/glx.h>

#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Takes the place of GLX's own: fails, with the server stopped, and has it
// killed 300 ms later.
GLXContext glXCreateNewContext(
    Display* dpy, GLXFBConfig /*config*/, int /*renderType*/, GLXContext /*shareList*/, Bool /*direct*/)
{
    XFlush(dpy);
    const char* named = std::getenv("LOSS_SERVER_PID");
    const pid_t server = named ? static_cast<pid_t>(std::atol(named)) : 0;
    if (server <= 0)
        return nullptr;
    kill(server, SIGSTOP);
    std::thread([server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(server, SIGKILL);
    }).detach();
    return nullptr;
}
