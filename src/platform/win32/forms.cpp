// Forms over USER32: one window class for every form, with the form's colour
// as its background and the program's icon; a window per form, made hidden
// on first use, its designed position and size scaled to the system's DPI;
// the message loop, which answers each paint message with one paint and
// ends when the main form's window is destroyed.

#include "platform/forms.h"

#include "dpi.h"
#include "errors.h"
#include "gl_status.h"
#include "program_icon.h"
#include "resource_ids.h"
#include "strings.h"
#include "utf16.h"

#include <string>
#include <utility>

namespace {

TApplication application;

const wchar_t formClassName[] = L"TForm";

// The system colour a form's colour stands for. A colour added to TColor is
// a warning here until it is given its system colour.
constexpr int SystemColour(TColor colour)
{
    switch (colour) {
    case clBtnFace:
        return COLOR_BTNFACE;
    }
    return COLOR_BTNFACE;
}

// The form a window was made for, as its creation recorded it.
TForm* FormOf(HWND window) { return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// What the backend knows of a form's window, in the window's extra bytes.
enum WindowState : LONG_PTR {
    // The create event left a rendering context current: paints draw frames.
    drawsFrames = 1,
    // A frame has been drawn: it covers the whole client area, and each
    // paint draws a whole new one over it.
    framed = 2,
};
constexpr int stateIndex = 0;

bool Has(HWND window, WindowState state) { return (GetWindowLongPtrW(window, stateIndex) & state) != 0; }
void Set(HWND window, WindowState state)
{
    SetWindowLongPtrW(window, stateIndex, GetWindowLongPtrW(window, stateIndex) | state);
}

// Posted to the main form's window once it is shown, when its paints cannot
// draw; the notice's text waits here.
constexpr UINT noticeMessage = WM_APP;
std::string notice;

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
    case WM_ERASEBKGND:
        // Until the first frame the form's colour fills the window; after
        // it, erasing would only flash that colour between one frame and
        // the next.
        if (TForm* form = FormOf(window); form && !Has(window, framed)) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(SystemColour(form->Color)));
        }
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        if (TForm* form = FormOf(window); form && form->OnPaint) {
            form->OnPaint(form);
            if (Has(window, drawsFrames))
                Set(window, framed);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case noticeMessage:
        // The window is shown and keeps answering its paints while the box
        // is open.
        if (!notice.empty())
            Warn(window, std::exchange(notice, {}));
        return 0;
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
    formClass.cbWndExtra = sizeof(LONG_PTR);
    formClass.hInstance = GetModuleHandleW(nullptr);
    formClass.hIcon = ProgramIcon(SM_CXICON, SM_CYICON);
    formClass.hIconSm = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
    if (!formClass.hIcon)
        formClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // No class brush: each form's window is erased to its own colour.
    formClass.hbrBackground = nullptr;
    formClass.lpszClassName = formClassName;
    if (!RegisterClassExW(&formClass))
        Fatal(LoadedString(TEXT_CANNOT_REGISTER_CLASS, std::to_string(GetLastError())));
}

void TApplication::Run()
{
    if (!MainForm)
        return;
    // Without a rendering context the window still opens and answers its
    // paints, showing its colour; the user is told why once it is shown.
    const HWND window = MainForm->Handle();
    notice = RenderingProblem(window);
    if (notice.empty())
        Set(window, drawsFrames);
    MainForm->Show();
    if (!notice.empty())
        PostMessageW(window, noticeMessage, 0, 0);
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
    // Width x Height, designed at 96 pixels per inch and scaled to the
    // system's DPI as a designed form is.
    handle_ = CreateWindowExW(0, formClassName, Utf16(Caption).c_str(), WS_OVERLAPPEDWINDOW, Scaled(Left), Scaled(Top),
        Scaled(Width), Scaled(Height), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!handle_)
        Fatal(LoadedString(TEXT_CANNOT_CREATE_WINDOW, std::to_string(GetLastError())));
    return handle_;
}

void TForm::Show() { ShowWindow(Handle(), SW_SHOWNORMAL); }
