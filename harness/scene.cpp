#include "scene.h"

#include <cmath>

Pixel PixelAt(int windowHeight, const Viewport& viewport, double x, double y)
{
    const int column = static_cast<int>(std::floor((x + 1) / 2 * viewport.width));
    const int rowFromBottom = static_cast<int>(std::floor((y + 1) / 2 * viewport.height));
    return {column, windowHeight - 1 - rowFromBottom};
}
