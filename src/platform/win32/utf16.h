// Text as the program holds it (UTF-8) and as Windows takes it (UTF-16).
#pragma once

#include <string>

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);
