/*
 * Turns a message into one escaped line and hands it to stderr with a bare write, past stdio's
 * buffers, so that nothing is left to flush when Fatal leaves by _exit.
 */
#include "report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so the bytes of UTF-8 beyond ASCII, 0x80 and up, pass unchanged; a
        // backslash does too, and is not doubled.
        if (byte >= 0x20 && byte != 0x7f) {
            escaped += c;
            continue;
        }
        switch (c) {
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default: {
            // Room for the backslash, the x, two digits and the terminating null: byte 0x1b fills
            // it as \x1b.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            escaped += hex;
        }
        }
    }
    return escaped;
}

void Report(const std::string& message)
{
    const std::string line = std::string(programName) + ": " + Escaped(message) + "\n";
    // One write, so that the line is never split; a closed or broken stderr
    // loses it, and nothing more.
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
}

void Fatal(const std::string& message)
{
    Report(message);
    _exit(EXIT_FAILURE);
}
