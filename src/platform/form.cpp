/*
 * Makes a form's native window on the first Handle call, which Show may be, and reuses it
 * afterwards.
 */
#include "forms.h"

#include "window.h"

#include <GLFW/glfw3.h>

void TForm::DeleteWindow::operator()(NativeWindow* window) const { delete window; }

HWND TForm::Handle()
{
    if (!handle_)
        handle_.reset(CreateNativeWindow(*this));
    return handle_.get();
}

void TForm::Show() { glfwShowWindow(Handle()->glfw); }
