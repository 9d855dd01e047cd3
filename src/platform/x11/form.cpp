/*
 * Creates a form's window on first use, even by Show, and owns it.
 */
#include "platform/forms.h"

#include "window.h"

#include <GLFW/glfw3.h>

TForm::~TForm() { delete handle_; }

HWND TForm::Handle()
{
    if (!handle_)
        handle_ = CreateNativeWindow(*this);
    return handle_;
}

void TForm::Show() { glfwShowWindow(Handle()->glfw); }
