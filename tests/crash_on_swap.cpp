// Preloaded into the program: its first buffer swap faults, as a fault in
// the program or its GL would, while the X server is alive and well.

#include <GL/glx.h>

namespace {

int* volatile nowhere = nullptr;

}  // namespace

// Takes the place of GLX's swap.
void glXSwapBuffers(Display* /*display*/, GLXDrawable /*drawable*/) { *nowhere = 1; }
