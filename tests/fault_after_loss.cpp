// Preloaded into the program: its first buffer swap sends what the program
// has asked so far, says "swapping" on stdout, waits (up to 10 s) for the
// X server to hang up, then faults, as Mesa's GLX can when it follows a
// reply the server never sent.

#include <GL/glx.h>
#include <poll.h>
#include <unistd.h>

namespace {

int* volatile nowhere = nullptr;

}  // namespace

// Takes the place of GLX's swap.
void glXSwapBuffers(Display* dpy, GLXDrawable /*drawable*/)
{
    XFlush(dpy);
    const ssize_t written = write(STDOUT_FILENO, "swapping\n", 9);
    static_cast<void>(written);
    pollfd connection{ConnectionNumber(dpy), 0, 0};
    poll(&connection, 1, 10000);
    *nowhere = 1;
}
