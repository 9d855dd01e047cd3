#include "errors.h"
#include "platform/forms.h"
#include "window.h"

#include <GLFW/glfw3.h>

#include <utility>

namespace {
TApplication application;
}

TApplication* Application = &application;

void TApplication::Initialize()
{
    WatchWindowSystemErrors();
    if (!glfwInit())
        Fatal("cannot start the window system: " + LastWindowSystemError());
}

void TApplication::Run()
{
    if (!MainForm)
        return;
    MainForm->Show();
    NativeWindow* window = MainForm->Handle();
    // Block until the window system has something for us; a paint request
    // among the events just read is answered by one paint.
    while (!glfwWindowShouldClose(window->glfw)) {
        glfwWaitEvents();
        if (std::exchange(window->paintRequested, false) && MainForm->OnPaint)
            MainForm->OnPaint(MainForm);
    }
    glfwTerminate();
}
