// Keeps the program from making its window, for the tests of what it does
// then: linked into a stand-in opengl32.dll, which the program loads before
// its own code runs. As it loads, REFUSE_FORMS says what it refuses:
// "class", the window class's name taken first, so that the program's
// RegisterClassExW fails with ERROR_CLASS_ALREADY_EXISTS; "window", every
// TForm window's creation, refused by a CBT hook with ERROR_ACCESS_DENIED.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

const wchar_t formClassName[] = L"TForm";

// Refuses the creation of each window of the forms' class.
LRESULT CALLBACK RefuseForms(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const auto* creation = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        wchar_t className[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), className, 64);
        if (std::wcscmp(className, formClassName) == 0 ||
            (creation && !IS_INTRESOURCE(creation->lpszClass) &&
                std::wcscmp(creation->lpszClass, formClassName) == 0)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// The loader calls it by name; no header declares it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    const char* refuse = std::getenv("REFUSE_FORMS");
    if (refuse && std::strcmp(refuse, "class") == 0) {
        WNDCLASSW taken{};
        taken.lpfnWndProc = DefWindowProcW;
        taken.hInstance = GetModuleHandleW(nullptr);
        taken.lpszClassName = formClassName;
        RegisterClassW(&taken);
    } else if (refuse && std::strcmp(refuse, "window") == 0) {
        SetWindowsHookExW(WH_CBT, RefuseForms, nullptr, GetCurrentThreadId());
    }
    return TRUE;
}
