#include "Unit1.h"

#include "platform/gl.h"

#include <cmath>
#include <cstring>

// The window as it is designed: outer frame at (425, 140), 555 x 555.
static const TFormDefinition<TForm1> Form1Definition = {
    .Left = 425,
    .Top = 140,
    .Width = 555,
    .Height = 555,
    .Caption = "Фрактал - дописал (Снежинка Коха)",
    .Color = clBtnFace,
    .OnCreate = &TForm1::FormCreate,
    .OnPaint = &TForm1::FormPaint,
};

TForm1* Form1;

std::uint8_t depth;
std::int8_t side;

TForm1::TForm1() : TForm(Form1Definition) {}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    dc = GetDC(Handle());        // 1. the window's device context
    SetDCPixelFormat(dc);        // 2. its pixel format
    hrc = wglCreateContext(dc);  // 3. a rendering context for it
    wglMakeCurrent(dc, hrc);     // 4. made current on this thread
}

void TForm1::SetDCPixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);        // 1. ask for nothing
    const int index = ChoosePixelFormat(dc, &descriptor);  // 2. the best match
    SetPixelFormat(dc, index, &descriptor);                // 3. set on the context
}

void TForm1::FormPaint(TObject* /*Sender*/)
{
    wglMakeCurrent(dc, hrc);       // 1. bind the context
    glClearColor(0, 0, 0, 0);      // 2. black
    glColor3f(1, 1, 0);            // 3. yellow
    glClear(GL_COLOR_BUFFER_BIT);  // 4. clear
    glLineWidth(1);                // 5. one-pixel lines

    glBegin(GL_LINE_STRIP);  // 6. the triangle P1 P2 P3, closed
    glVertex2d(-0.8, -0.5);
    glVertex2d(0.0, 0.9);
    glVertex2d(0.8, -0.5);
    glVertex2d(-0.8, -0.5);
    glEnd();

    depth = 7;  // 7. five levels, bumps outward
    side = -1;

    frac(depth, side, -0.8, -0.5, 0.0, 0.9);   // 8. P1 -> P2, up the left
    frac(depth, side, 0.0, 0.9, 0.8, -0.5);    //    P2 -> P3, down the right
    frac(depth, side, 0.8, -0.5, -0.8, -0.5);  //    P3 -> P1, along the bottom

    SwapBuffers(dc);                   // 9. show the frame
    wglMakeCurrent(nullptr, nullptr);  // 10. release the context
}

void TForm1::frac(std::uint8_t depth, std::int8_t side, double x1, double y1, double x2, double y2)
{
    // 1. One level fewer for the edges below; calls at 1 and 2 draw nothing.
    //    Depth 0 has no level to give and would wrap round to 255: nothing.
    if (depth == 0)
        return;
    const std::uint8_t n = depth - 1;
    if (n <= 1)
        return;

    // 2. The edge's length.
    const double d = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));

    // 3. A and B, one and two thirds of the way from P to Q.
    const double ax = x1 + (x2 - x1) / 3;
    const double bx = ax + (x2 - x1) / 3;
    const double ay = y1 + (y2 - y1) / 3;
    const double by = ay + (y2 - y1) / 3;

    // 4. The height of an equilateral triangle on the middle third.
    const double h = d / (2 * std::sqrt(3.0));

    // 5. The apex C, raised from the midpoint by h along the edge's normal.
    const double cx = (x2 + x1) / 2 + side * h * (y2 - y1) / d;
    const double cy = (y2 + y1) / 2 - side * h * (x2 - x1) / d;

    // 6. Paint the middle third out.
    glBegin(GL_LINE_STRIP);
    glColor3f(0, 0, 0);
    glVertex2d(ax, ay);
    glVertex2d(bx, by);
    glEnd();

    // 7. The bump A -> C -> B, each corner in its own colour; the GL clamps
    //    the components, infinities included, into [0, 1].
    glBegin(GL_LINE_STRIP);
    glColor3f(1 / h, 1, 1 / cy);
    glVertex2d(ax, ay);
    glColor3f(1, 1 / cx, 1 / cy);
    glVertex2d(cx, cy);
    glColor3f(1 / d, 1 / d, 1);
    glVertex2d(bx, by);
    glEnd();

    // 8. The four edges of the new path: both sides of the bump, then the
    //    outer thirds.
    frac(n, side, ax, ay, cx, cy);
    frac(n, side, cx, cy, bx, by);
    frac(n, side, x1, y1, ax, ay);
    frac(n, side, bx, by, x2, y2);
}
