// The program's messages in the user's language: the executable's string
// tables hold them in English and in Russian, and Windows picks the table
// of the thread's UI language, English where it has none.
#pragma once

#include <string>

// The string with that identifier (see resource_ids.h), in UTF-8; "" if the
// executable has none.
std::string LoadedString(unsigned id);

// The loaded string with its "%s" replaced by the value.
std::string LoadedString(unsigned id, const std::string& value);
