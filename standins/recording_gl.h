// A recording GL: stands in for the system's GL and its binding, and keeps
// every call the drawing makes, in order, with its arguments.
#pragma once

#include <cstddef>
#include <vector>

struct GlCall {
    enum Kind { CreateContext, MakeCurrent, ClearColor, Color, Clear, LineWidth, Begin, Vertex, End, Swap };
    Kind kind;
    // Numeric arguments in the order the call takes them; colours and other
    // float arguments widened to double, vertices exactly as passed.
    double arg[4] = {0, 0, 0, 0};
    // Enum and bitfield arguments (Begin's mode, Clear's mask).
    unsigned bits = 0;
    // Handle arguments (device context, rendering context).
    const void* handle[2] = {nullptr, nullptr};
};

// The name of the function a call of this kind is made through, as the
// drawing spells it: "glVertex2d".
const char* Name(GlCall::Kind kind);

// The calls made since the last ClearRecording().
const std::vector<GlCall>& RecordedCalls();
void ClearRecording();
