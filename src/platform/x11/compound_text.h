// The ICCCM's COMPOUND_TEXT, the encoding WM_NAME is read in by every
// window manager, written here without the C library's locale: Xlib's own
// conversion goes through the locale and loses text in some of them.
#pragma once

#include <optional>
#include <string>

// The UTF-8 text as compound text, for text made of ASCII, Latin-1 and
// Cyrillic (ISO 8859-5) characters; nullopt for any other text, or for text
// that is not UTF-8.
std::optional<std::string> CompoundText(const std::string& utf8);
