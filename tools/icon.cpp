// Makes the program's icon from its own frame: paints one frame into the
// recording GL and writes what was drawn as an SVG, every line strip in its
// colours, in drawing order, on the cleared background.
//
//     icon OUTPUT.svg

#include "standins/recording_gl.h"
#include "standins/unbound_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lines are drawn this wide, in the GL's normalized coordinates (the figure
// spans about 1.6 of them): thick enough to read at 48 pixels.
constexpr double strokeWidth = 0.02;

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

struct Vertex {
    double x, y;
    Colour shown;
};

// One segment of a strip; the GL shades it from one end's colour to the
// other's, which a gradient along the segment reproduces.
void WriteSegment(std::ostream& svg, const Vertex& from, const Vertex& to, int& gradients)
{
    svg << "<line x1=\"" << from.x << "\" y1=\"" << from.y << "\" x2=\"" << to.x << "\" y2=\"" << to.y << "\" ";
    if (from.shown == to.shown) {
        svg << "stroke=\"" << Hex(from.shown) << '"';
        // Antialiased, a line painted out by one of the same width leaves a
        // faint fringe that the GL's aliased lines do not; the black lines
        // that paint out middle thirds are drawn a little wider.
        if (from.shown == Colour{})
            svg << " stroke-width=\"" << 1.5 * strokeWidth << '"';
        svg << "/>\n";
        return;
    }
    const int id = ++gradients;
    svg << "stroke=\"url(#g" << id << ")\"/>\n"
        << "<linearGradient id=\"g" << id << R"(" gradientUnits="userSpaceOnUse" x1=")" << from.x << "\" y1=\""
        << from.y << "\" x2=\"" << to.x << "\" y2=\"" << to.y << "\"><stop stop-color=\"" << Hex(from.shown)
        << R"("/><stop offset="1" stop-color=")" << Hex(to.shown) << "\"/></linearGradient>\n";
}

std::string FrameAsSvg()
{
    UnboundForm1 form;
    ClearRecording();
    form.Paint();

    std::ostringstream svg;
    svg.precision(5);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"-1 -1 2 2\">\n";
    // The GL's y axis points up, SVG's down.
    svg << "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-width=\"" << strokeWidth << "\">\n";
    Colour current{1, 1, 1}, clearColour;
    std::vector<Vertex> strip;
    int gradients = 0;
    for (const GlCall& call : RecordedCalls()) {
        switch (call.kind) {
        case GlCall::ClearColor:
            clearColour = {call.arg[0], call.arg[1], call.arg[2]};
            break;
        case GlCall::Clear:
            svg << R"(<rect x="-1" y="-1" width="2" height="2" rx="0.2" stroke="none" fill=")"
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
                WriteSegment(svg, strip[i - 1], strip[i], gradients);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon OUTPUT.svg\n");
        return EXIT_FAILURE;
    }
    std::ofstream out(argv[1]);
    out << FrameAsSvg();
    if (!out.flush()) {
        std::fprintf(stderr, "icon: cannot write %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
