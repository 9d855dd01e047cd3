// The snowflake window: a yellow triangle on black whose edges are refined
// five times by the Koch construction.
#pragma once

#include "platform/forms.h"
#include "platform/gdi.h"
#include "platform/wgl.h"

#include <cstdint>

class TForm1 : public TForm {
public:
    TForm1();

    // Takes the window's device context and sets up its rendering context.
    void FormCreate(TObject* Sender);
    // Draws the whole frame: the triangle and the refinement of its edges.
    void FormPaint(TObject* Sender);

    // Puts the pixel format the system ranks first on the device context.
    void SetDCPixelFormat(HDC dc);
    // Raises the Koch bump on the edge from (x1, y1) to (x2, y2), on the
    // given side of it, and refines the four edges that then form the path.
    void frac(std::uint8_t depth, std::int8_t side, double x1, double y1, double x2, double y2);

    // Held from the window's creation until the process ends.
    HGLRC hrc = nullptr;
    HDC dc = nullptr;
};

extern TForm1* Form1;

// How many times each edge of the triangle is taken apart, plus two, and on
// which side of an edge its bump rises; set by every frame.
extern std::uint8_t depth;
extern std::int8_t side;
