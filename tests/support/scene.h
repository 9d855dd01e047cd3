// Where a point of the drawn scene lands in the window.
#pragma once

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
