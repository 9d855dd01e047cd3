// The floor the program is measured against: a bare window on the same
// window library, at the given client size, with the same GL context, whose
// paint only clears it to yellow and swaps.
//
//     floor-window WIDTH HEIGHT

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Reports the window library's errors as they come.
void ReportError(int, const char* description) { std::fprintf(stderr, "floor-window: %s\n", description); }

// Remembers that the window must be painted.
void RequestPaint(GLFWwindow* window) { *static_cast<bool*>(glfwGetWindowUserPointer(window)) = true; }

// A window dimension from the command line; 0, which GLFW refuses, if it is
// not a number.
int Size(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value < 1 << 15 ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor-window WIDTH HEIGHT\n");
        return EXIT_FAILURE;
    }
    glfwSetErrorCallback(ReportError);
    if (!glfwInit())
        return EXIT_FAILURE;
    GLFWwindow* window = glfwCreateWindow(Size(argv[1]), Size(argv[2]), "floor", nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return EXIT_FAILURE;
    }
    bool paintRequested = false;
    glfwSetWindowUserPointer(window, &paintRequested);
    glfwSetWindowRefreshCallback(window, RequestPaint);
    glfwMakeContextCurrent(window);
    glClearColor(1, 1, 0, 1);

    while (!glfwWindowShouldClose(window)) {
        glfwWaitEvents();
        if (paintRequested) {
            paintRequested = false;
            glClear(GL_COLOR_BUFFER_BIT);
            glfwSwapBuffers(window);
        }
    }
    glfwTerminate();
    return EXIT_SUCCESS;
}
