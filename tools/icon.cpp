// Makes the program's icon from its own frame: paints one frame into the
// recording GL and writes what was drawn as an SVG, every line strip in its
// colours, in drawing order, on the cleared background.
//
//     icon OUTPUT.svg [PIXELS]
//
// Without PIXELS the SVG is the scalable icon. With it, the SVG is drawn for
// a raster of PIXELS x PIXELS: its lines are made at least a little over a
// pixel wide there, so that the flake still reads at 16 pixels, where the
// scalable icon's lines would be a third of a pixel and dim.

#include "standins/recording_gl.h"
#include "standins/unbound_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The frame spans the GL's normalized coordinates, 2 units a side.
constexpr double frameSide = 2;

// Lines of the scalable icon are this wide, in those units (the figure spans
// about 1.6 of them): 2.5 pixels at 256.
constexpr double scalableStrokeWidth = 0.02;

// The narrowest a line is drawn at a given raster size, in pixels: thinner,
// and the flake's lines fade into the black; much thicker, and its bumps run
// together.
constexpr double narrowestStrokePixels = 1.3;

// The line width for an icon drawn at this many pixels a side (0: scalable).
double StrokeWidth(int pixels)
{
    if (pixels <= 0)
        return scalableStrokeWidth;
    return std::max(scalableStrokeWidth, narrowestStrokePixels * frameSide / pixels);
}

struct Colour {
    double r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

// A colour as the GL shows it: each component clamped to [0, 1].
Colour Clamped(const Colour& c)
{
    return {std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0)};
}

// A shown colour, as SVG writes it.
std::string Hex(const Colour& shown)
{
    const auto level = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", level(shown.r), level(shown.g), level(shown.b));
    return text;
}

// A coordinate in as few characters as keep it to a ten-thousandth of the
// frame (a 40th of a pixel at 256): "-.5333", ".9", "0".
std::string Number(double v)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, std::round(v * 1e4) / 1e4);
    std::string number(text, error == std::errc{} ? end : text);
    if (number == "-0")
        return "0";
    if (number.starts_with("0."))
        number.erase(0, 1);
    else if (number.starts_with("-0."))
        number.erase(1, 1);
    return number;
}

struct Vertex {
    double x, y;
    Colour shown;
};

// One segment of a strip; the GL shades it from one end's colour to the
// other's, which a gradient along the segment reproduces.
void WriteSegment(std::ostream& svg, const Vertex& from, const Vertex& to, double strokeWidth, int& gradients)
{
    const std::string x1 = Number(from.x), y1 = Number(from.y), x2 = Number(to.x), y2 = Number(to.y);
    svg << "<line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2 << "\" ";
    if (from.shown == to.shown) {
        svg << "stroke=\"" << Hex(from.shown) << '"';
        // Antialiased, a line painted out by one of the same width leaves a
        // faint fringe that the GL's aliased lines do not; the black lines
        // that paint out middle thirds are drawn a little wider.
        if (from.shown == Colour{})
            svg << " stroke-width=\"" << Number(1.5 * strokeWidth) << '"';
        svg << "/>\n";
        return;
    }
    const int id = ++gradients;
    svg << "stroke=\"url(#g" << id << ")\"/>\n"
        << "<linearGradient id=\"g" << id << R"(" gradientUnits="userSpaceOnUse" x1=")" << x1 << "\" y1=\"" << y1
        << "\" x2=\"" << x2 << "\" y2=\"" << y2 << "\"><stop stop-color=\"" << Hex(from.shown)
        << R"("/><stop offset="1" stop-color=")" << Hex(to.shown) << "\"/></linearGradient>\n";
}

// The frame as an SVG drawn for a raster of this many pixels (0: scalable).
std::string FrameAsSvg(int pixels)
{
    UnboundForm1 form;
    ClearRecording();
    form.Paint();

    const double strokeWidth = StrokeWidth(pixels);
    const int canvas = pixels > 0 ? pixels : 256;
    std::ostringstream svg;
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << canvas << R"(" height=")" << canvas
        << R"(" viewBox="-1 -1 2 2">)" << '\n';
    // The GL's y axis points up, SVG's down.
    svg << "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-width=\"" << Number(strokeWidth) << "\">\n";
    Colour current{1, 1, 1}, clearColour;
    std::vector<Vertex> strip;
    int gradients = 0;
    for (const GlCall& call : RecordedCalls()) {
        switch (call.kind) {
        case GlCall::ClearColor:
            clearColour = {call.arg[0], call.arg[1], call.arg[2]};
            break;
        case GlCall::Clear:
            svg << R"(<rect x="-1" y="-1" width="2" height="2" rx=".2" stroke="none" fill=")"
                << Hex(Clamped(clearColour)) << "\"/>\n";
            break;
        case GlCall::Color:
            current = {call.arg[0], call.arg[1], call.arg[2]};
            break;
        case GlCall::Begin:
            strip.clear();
            break;
        case GlCall::Vertex:
            strip.push_back({call.arg[0], call.arg[1], Clamped(current)});
            break;
        case GlCall::End:
            for (std::size_t i = 1; i < strip.size(); ++i)
                WriteSegment(svg, strip[i - 1], strip[i], strokeWidth, gradients);
            break;
        default:
            break;
        }
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace

int main(int argc, char** argv)
{
    int pixels = 0;
    if (argc == 3) {
        const std::string size = argv[2];
        const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), pixels);
        if (error != std::errc{} || end != size.data() + size.size() || pixels < 1 || pixels > 4096)
            argc = 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: icon OUTPUT.svg [PIXELS]\n");
        return EXIT_FAILURE;
    }
    std::ofstream out(argv[1]);
    out << FrameAsSvg(pixels);
    if (!out.flush()) {
        std::fprintf(stderr, "icon: cannot write %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
