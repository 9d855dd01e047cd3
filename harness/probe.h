// Pixel probes: a colour expected at a point of the scene, checked in a
// captured window. A failed probe names the pixel, the expected colour and
// the one observed.
#pragma once

#include "scene.h"
#include "xwindow.h"

#include <gtest/gtest.h>

// Each colour component may differ by up to `tolerance` levels of 255.
::testing::AssertionResult ProbePixel(const Image& image, Pixel pixel, Rgb expected, int tolerance);
// The same for any one of the pixels; a failure names each.
::testing::AssertionResult ProbeAnyPixel(
    const Image& image, const std::vector<Pixel>& pixels, Rgb expected, int tolerance);

// The whole image is that one colour; a failure names the first pixel that
// is not.
::testing::AssertionResult ProbeUniform(const Image& image, Rect area, Rgb expected);

// The image holds `expected` at its lower-left corner, pixel for pixel,
// each colour component within `tolerance`.
::testing::AssertionResult ProbeLowerLeft(const Image& image, const Image& expected, int tolerance);
