// Forms over USER32: one window class for every form, with the form's colour
// as its background; a window per form, made hidden on first use; the
// message loop, which answers each paint message with one paint and ends
// when the main form's window is destroyed.

#include "platform/forms.h"

#include "errors.h"
#include "utf16.h"

#include <string>

namespace {

TApplication application;

const wchar_t formClassName[] = L"TForm";

// The system colour a form's colour stands for; clBtnFace is the only one.
constexpr int SystemColour(TColor /*colour*/) { return COLOR_BTNFACE; }

// The form a window was made for, as its creation recorded it.
TForm* FormOf(HWND window) { return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// A form's window procedure: a paint runs the form's paint handler between
// BeginPaint and EndPaint; the main form's window going ends the loop.
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        if (TForm* form = FormOf(window); form && form->OnPaint)
            form->OnPaint(form);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        if (FormOf(window) == Application->MainForm)
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TApplication* Application = &application;

void TApplication::Initialize()
{
    // Every form's window has a device context of its own, which the GL keeps
    // for the whole run.
    WNDCLASSEXW formClass{};
    formClass.cbSize = sizeof formClass;
    formClass.style = CS_OWNDC;
    formClass.lpfnWndProc = FormProcedure;
    formClass.hInstance = GetModuleHandleW(nullptr);
    formClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    formClass.hbrBackground = GetSysColorBrush(SystemColour(clBtnFace));
    formClass.lpszClassName = formClassName;
    if (!RegisterClassExW(&formClass))
        Fatal("cannot register the window class (error " + std::to_string(GetLastError()) + ")");
}

void TApplication::Run()
{
    if (!MainForm)
        return;
    MainForm->Show();
    // GetMessageW blocks until a message comes; 0 is the quit message, -1 a
    // loop with nothing left to wait for.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TForm::~TForm()
{
    if (handle_ && IsWindow(handle_))
        DestroyWindow(handle_);
}

HWND TForm::Handle()
{
    if (handle_)
        return handle_;
    // The default sizeable frame; the outer frame stands at (Left, Top),
    // Width x Height.
    handle_ = CreateWindowExW(0, formClassName, Utf16(Caption).c_str(), WS_OVERLAPPEDWINDOW, Left, Top, Width, Height,
        nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!handle_)
        Fatal("cannot create the window (error " + std::to_string(GetLastError()) + ")");
    return handle_;
}

void TForm::Show() { ShowWindow(Handle(), SW_SHOWNORMAL); }
