#include "scene.h"

#include <cmath>

Pixel PixelAt(int windowHeight, const Viewport& viewport, double x, double y)
{
    const int column = static_cast<int>(std::floor((x + 1) / 2 * viewport.width));
    const int rowFromBottom = static_cast<int>(std::floor((y + 1) / 2 * viewport.height));
    return {column, windowHeight - 1 - rowFromBottom};
}

namespace {

// Whether a position in pixels falls on the edge between two pixels.
bool OnEdge(double position) { return std::abs(position - std::round(position)) < 1e-6; }

}  // namespace

std::vector<Pixel> PixelsAt(int windowHeight, const Viewport& viewport, double x, double y)
{
    const Pixel pixel = PixelAt(windowHeight, viewport, x, y);
    std::vector<int> columns{pixel.x}, rows{pixel.y};
    if (OnEdge((x + 1) / 2 * viewport.width))
        columns.push_back(pixel.x - 1);
    // A row further up from the bottom is one further down from the top.
    if (OnEdge((y + 1) / 2 * viewport.height))
        rows.push_back(pixel.y + 1);
    std::vector<Pixel> pixels;
    for (const int row : rows)
        for (const int column : columns)
            pixels.push_back({column, row});
    return pixels;
}
