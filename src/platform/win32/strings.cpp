#include "strings.h"

#include "utf16.h"

#include <window_system.h>

std::string LoadedString(unsigned id)
{
    // With no buffer, LoadStringW points at the string in the resource
    // itself, which is not terminated; it returns its length.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return {};
    return Utf8(std::wstring(text, static_cast<std::size_t>(length)));
}

std::string LoadedString(unsigned id, const std::string& value)
{
    std::string text = LoadedString(id);
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}
