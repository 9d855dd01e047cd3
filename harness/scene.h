// Where a point of the drawn scene lands in the window.
#pragma once

#include <vector>

// Where the GL's viewport lies: its size, origin at the window's lower-left.
struct Viewport {
    int width, height;
};

// The pixel, counted from the window's top-left, that holds scene point
// (x, y), in the GL's normalized device coordinates.
struct Pixel {
    int x, y;
};
Pixel PixelAt(int windowHeight, const Viewport& viewport, double x, double y);
// The pixels that may hold scene point (x, y): the one PixelAt names and,
// where the point lies on the edge between two columns or rows, the one
// across that edge too: which of them a line along the edge lights is the
// rasteriser's choice.
std::vector<Pixel> PixelsAt(int windowHeight, const Viewport& viewport, double x, double y);

// A point of the triangle's bottom edge, from (0.8, -0.5) to (-0.8, -0.5),
// that no level paints out: 2/243 to 3/243 of the way along is a piece that
// stays yellow.
constexpr double lastingBottomX = 0.8 - 1.6 * 2.5 / 243, lastingBottomY = -0.5;
