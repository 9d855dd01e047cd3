// Reads an icon PNG and checks that it shows the snowflake at its size: the
// size it is installed as, a good part of it lit, but not all, spread across
// the icon around a dark middle, in several hues. A blank, single-colour or
// shapeless image fails. Prints what it measured, and each failed check.
//
//     icon_check SIZE FILE.png

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Pixel {
    int r, g, b, a;
};

struct Image {
    int width = 0, height = 0;
    std::vector<png_byte> rgba;
    [[nodiscard]] Pixel At(int x, int y) const
    {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

bool Read(const std::string& path, Image& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = png.message;
        return false;
    }
    return true;
}

// Lit: opaque enough and bright enough to stand out from the dark ground.
bool Lit(const Pixel& p) { return p.a >= 128 && std::max({p.r, p.g, p.b}) >= 96; }

// The hue sector (of twelve, 30 degrees each) of a saturated pixel; -1 for
// greys and whites, which have no hue to speak of.
int HueSector(const Pixel& p)
{
    const int high = std::max({p.r, p.g, p.b});
    const int low = std::min({p.r, p.g, p.b});
    const int chroma = high - low;
    if (chroma * 3 < high)
        return -1;
    double hue = 0;
    if (high == p.r)
        hue = 60.0 * (p.g - p.b) / chroma;
    else if (high == p.g)
        hue = 60.0 * (p.b - p.r) / chroma + 120;
    else
        hue = 60.0 * (p.r - p.g) / chroma + 240;
    if (hue < 0)
        hue += 360;
    return static_cast<int>(hue / 30) % 12;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE FILE.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const std::string path = argv[2];
    Image image;
    if (std::string error; !Read(path, image, error)) {
        std::printf("%s: cannot be read as PNG: %s\n", path.c_str(), error.c_str());
        return 1;
    }

    int lit = 0, left = image.width, right = -1, top = image.height, bottom = -1;
    std::array<int, 12> sectors{};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Pixel p = image.At(x, y);
            if (!Lit(p))
                continue;
            ++lit;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (const int sector = HueSector(p); sector >= 0)
                ++sectors[static_cast<std::size_t>(sector)];
        }
    const int area = image.width * image.height;
    // A hue counts where it colours a part of the flake, not a stray pixel.
    const int hues =
        static_cast<int>(std::count_if(sectors.begin(), sectors.end(), [&](int n) { return n * 50 >= lit && n > 0; }));
    const int spanX = right - left + 1, spanY = bottom - top + 1;
    std::printf("%s: %dx%d, %d of %d pixels lit, spanning %dx%d, %d hues\n", path.c_str(), image.width, image.height,
        lit, area, std::max(spanX, 0), std::max(spanY, 0), hues);

    bool ok = true;
    const auto check = [&](bool holds, const std::string& what) {
        if (!holds)
            std::printf("%s: FAIL: %s\n", path.c_str(), what.c_str());
        ok = ok && holds;
    };
    check(image.width == size && image.height == size, "expected " + std::to_string(size) + "x" + std::to_string(size));
    // The flake's lines light a part of the icon, its ground the rest.
    check(lit * 50 >= area, "fewer than 1 in 50 pixels lit: the flake is missing or faint");
    check(lit * 5 <= area * 3, "more than 3 in 5 pixels lit: a filled shape, not the flake's lines");
    // The flake spans most of the icon, and its middle is the dark ground.
    check(spanX * 10 >= image.width * 7 && spanY * 10 >= image.height * 7, "the lit part spans under 7/10 of the icon");
    bool middleLit = false;
    for (int y = image.height / 2 - 1; y <= image.height / 2; ++y)
        for (int x = image.width / 2 - 1; x <= image.width / 2; ++x)
            middleLit = middleLit || (x >= 0 && y >= 0 && Lit(image.At(x, y)));
    check(!middleLit, "the middle of the icon is lit: the flake's inside should be dark");
    // Yellow, orange and magenta parts at least, whites aside.
    check(hues >= 3, "fewer than 3 hues: the flake's colours are lost");
    return ok ? 0 : 1;
}
