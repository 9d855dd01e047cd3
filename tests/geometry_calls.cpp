// Preloaded into the program: each XGetGeometry call that reaches Xlib
// appends a line to the file GEOMETRY_CALLS names, saying where it came
// from: "program" where the program's own XGetGeometry made it (that one
// asks the next definition, which is this), else the file of the library
// that called this one straight.

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using GeometryCall = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

// The program's executable, as the dynamic linker knows it.
const link_map* Executable()
{
    static const link_map* const executable = [] {
        link_map* map = nullptr;
        void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
        if (!self || dlinfo(self, RTLD_DI_LINKMAP, static_cast<void*>(&map)) != 0)
            map = nullptr;
        return map;
    }();
    return executable;
}

// Where the code at that address is: "program", or its library's file.
std::string Caller(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return "unknown";
    if (map && map == Executable())
        return "program";
    return info.dli_fname && *info.dli_fname ? info.dli_fname : "unknown";
}

void Note(const std::string& caller)
{
    const char* path = std::getenv("GEOMETRY_CALLS");
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = caller + "\n";
    const ssize_t written = write(fd, line.data(), line.size());
    static_cast<void>(written);
    close(fd);
}

}  // namespace

// Takes the place of Xlib's, and asks it.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned* width,
    unsigned* height, unsigned* border, unsigned* depth)
{
    Note(Caller(__builtin_return_address(0)));
    static const auto xlib = reinterpret_cast<GeometryCall>(dlsym(RTLD_NEXT, "XGetGeometry"));
    return xlib(display, drawable, root, x, y, width, height, border, depth);
}
