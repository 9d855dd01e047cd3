/*
 * Compares pixels of a captured image with expected colours and returns gtest results whose
 * failures say where and how they differ. ProbePixel holds the bounds check and the tolerance
 * rule; ProbeAnyPixel stops at its first success, ProbeLowerLeft at its first failure.
 * ProbeUniform compares exactly, without a tolerance.
 */
#include "probe.h"

#include <cmath>
#include <cstdlib>

namespace {

::testing::AssertionResult Mismatch(int x, int y, Rgb expected, Rgb observed)
{
    return ::testing::AssertionFailure() << "Probe colour at (" << x << ", " << y << ")\n  Expected: " << expected
                                         << "\n  Observed: " << observed;
}

bool Inside(const Image& image, int x, int y) { return x >= 0 && y >= 0 && x < image.width && y < image.height; }

}  // namespace

::testing::AssertionResult ProbePixel(const Image& image, Pixel pixel, Rgb expected, int tolerance)
{
    if (!Inside(image, pixel.x, pixel.y))
        return ::testing::AssertionFailure() << "Probe at (" << pixel.x << ", " << pixel.y << ") lies outside the "
                                             << image.width << "x" << image.height << " image";
    const Rgb observed = image.At(pixel.x, pixel.y);
    // The limit is inclusive and applies to each component alone: with a tolerance of 2, an
    // expected 255 accepts 253 but not 252.
    if (std::abs(observed.r - expected.r) > tolerance || std::abs(observed.g - expected.g) > tolerance ||
        std::abs(observed.b - expected.b) > tolerance)
        return Mismatch(pixel.x, pixel.y, expected, observed);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProbeAnyPixel(
    const Image& image, const std::vector<Pixel>& pixels, Rgb expected, int tolerance)
{
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const Pixel& pixel : pixels) {
        auto probe = ProbePixel(image, pixel, expected, tolerance);
        if (probe)
            return probe;
        // Kept in case no pixel matches; an empty list fails with no message.
        failure << probe.message() << '\n';
    }
    return failure;
}

::testing::AssertionResult ProbeUniform(const Image& image, Rect area, Rgb expected)
{
    // Goes row by row, so the mismatch reported is the topmost, then the leftmost. An area
    // reaching past the image fails there with Rgb{} as the observed colour; one of zero width or
    // height passes.
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (!Inside(image, x, y) || image.At(x, y) != expected)
                return Mismatch(x, y, expected, Inside(image, x, y) ? image.At(x, y) : Rgb{});
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProbeLowerLeft(const Image& image, const Image& expected, int tolerance)
{
    if (image.width < expected.width || image.height < expected.height)
        return ::testing::AssertionFailure()
            << "the " << image.width << "x" << image.height << " image is smaller than the " << expected.width << "x"
            << expected.height << " picture";
    // Rows count downwards: a picture 200 high in an image 600 high starts at row 400.
    const int top = image.height - expected.height;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (auto probe = ProbePixel(image, {x, top + y}, expected.At(x, y), tolerance); !probe)
                return probe;
    return ::testing::AssertionSuccess();
}
