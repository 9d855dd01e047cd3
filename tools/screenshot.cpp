// Photographs a program's window where there is no display: starts Xvfb
// and openbox, runs the program, waits for its picture to settle, saves the
// window, frame included, as a PNG, then closes the window and stops all.
//
//     screenshot OUTPUT.png PROGRAM [ARGUMENT...]
//
// The program inherits the environment (scripts/screenshot-wine runs wine
// with the program under Wine this way).

#include "harness/eventually.h"
#include "harness/process.h"
#include "harness/xserver.h"
#include "harness/xwindow.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

static_assert(sizeof(Rgb) == 3, "rows of Rgb are written as packed RGB");

// Writes the image as an 8-bit RGB PNG.
void WritePng(const Image& image, const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + path + ": " + png.message);
}

// The window's picture once it has one: not a single colour, and the same
// in two captures in a row.
bool Settled(XConnection& x, Window window)
{
    const Image image = x.Capture(window);
    if (image.pixels.empty() || std::ranges::all_of(image.pixels, [&](Rgb p) { return p == image.pixels[0]; }))
        return false;
    std::this_thread::sleep_for(100ms);
    return x.Capture(window) == image;
}

void Photograph(const std::string& output, const std::vector<std::string>& argv)
{
    const XServer server;
    const WindowManager windowManager(server);
    XConnection x(server.Name());
    const std::string& program = argv.front();
    Process running(argv, {{"DISPLAY", server.Name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});

    const Window window = x.WaitForWindowOf(running.Pid(), 30s);
    if (window == noWindow)
        throw std::runtime_error(program + " showed no window: " + running.Stderr());
    // As long as for the window: a program run through an emulator can take
    // as long again to draw its first frame (its GL compiles its shaders).
    if (!Eventually([&] { return Settled(x, window); }, 30s))
        throw std::runtime_error(program + " drew nothing");

    Rect area = x.ClientArea(window);
    if (const auto frame = x.FrameExtents(window)) {
        const auto [left, right, top, bottom] = *frame;
        area = {area.x - int(left), area.y - int(top), area.width + int(left + right), area.height + int(top + bottom)};
    }
    WritePng(x.CaptureScreen(area), output);

    x.CloseThroughWindowManager(window);
    running.Wait(5s);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    try {
        Photograph(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: %s\n", error.what());
        return 1;
    }
    return 0;
}
