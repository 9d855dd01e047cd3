#include "errors.h"

#include "resource_ids.h"
#include "strings.h"
#include "utf16.h"

#include <window_system.h>

#include <cstdlib>

namespace {

// The executable's file name without its directory and ".exe".
std::wstring ProgramName()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    name.erase(0, name.find_last_of(L"\\/") + 1);
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

// The caption of the program's message boxes, in the user's language.
std::wstring BoxCaption()
{
    const std::string caption = LoadedString(TEXT_BOX_CAPTION);
    return caption.empty() ? ProgramName() : Utf16(caption);
}

// The line as the user sees it, without its newline.
std::wstring Line(const std::string& message) { return ProgramName() + L": " + Utf16(message); }

// Writes the line, in UTF-8, to stderr if the process has one.
void WriteToStderr(const std::wstring& line)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    const std::string utf8 = Utf8(line + L"\n");
    DWORD written = 0;
    WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

void Report(const std::string& message)
{
    const std::wstring line = Line(message);
    OutputDebugStringW((line + L"\n").c_str());
    WriteToStderr(line);
}

void Warn(HWND owner, const std::string& message)
{
    Report(message);
    // The owner and then the box are brought to the front, so that the box
    // stands above every other window, not only above its owner.
    SetForegroundWindow(owner);
    MessageBoxW(owner, Utf16(message).c_str(), BoxCaption().c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

void Fatal(const std::string& message)
{
    Report(message);
    MessageBoxW(nullptr, Utf16(message).c_str(), BoxCaption().c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    std::exit(EXIT_FAILURE);
}
