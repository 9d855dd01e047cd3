// The program's messages in the user's language, through gettext: the
// text domain is bound to the catalogues beside the executable, and the
// environment's locale chooses the language and the charset of the
// messages alone. Everything else keeps the C locale: the caption's
// encoding, Xlib, the numbers.
#pragma once

#include <string>

// The message in the language of the environment's LC_MESSAGES, in the
// charset of its LC_CTYPE; the English itself where there is no
// translation, and in the C or POSIX locale.
__attribute__((format_arg(1))) const char* Tr(const char* english);

// The printf format filled in, as one string.
__attribute__((format(printf, 1, 2))) std::string Formatted(const char* format, ...);
