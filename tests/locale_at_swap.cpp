// Preloaded into the program: at its first buffer swap, once it has said
// or made ready its first message, it writes the locale of each category
// on stdout, "LC_CTYPE=C" and so on, one a line; then it swaps.

#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <string>

// Takes the place of GLX's swap, and swaps.
void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static bool written = false;
    if (!written) {
        written = true;
        const std::pair<const char*, int> categories[] = {{"LC_CTYPE", LC_CTYPE}, {"LC_NUMERIC", LC_NUMERIC},
            {"LC_TIME", LC_TIME}, {"LC_COLLATE", LC_COLLATE}, {"LC_MONETARY", LC_MONETARY},
            {"LC_MESSAGES", LC_MESSAGES}, {"LC_PAPER", LC_PAPER}, {"LC_NAME", LC_NAME}, {"LC_ADDRESS", LC_ADDRESS},
            {"LC_TELEPHONE", LC_TELEPHONE}, {"LC_MEASUREMENT", LC_MEASUREMENT},
            {"LC_IDENTIFICATION", LC_IDENTIFICATION}};
        std::string lines;
        for (const auto& [name, category] : categories) {
            const char* locale = setlocale(category, nullptr);
            lines += std::string(name) + "=" + (locale ? locale : "(none)") + "\n";
        }
        const ssize_t out = write(STDOUT_FILENO, lines.data(), lines.size());
        static_cast<void>(out);
    }
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    swap(dpy, drawable);
}
