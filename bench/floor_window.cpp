// The floor the program is measured against: a form on the same window
// system, of the same size and colour, whose rendering context is set up as
// the snowflake window's is, and whose paint only clears it to yellow and
// swaps.

#include "platform/forms.h"
#include "platform/gdi.h"
#include "platform/gl.h"
#include "platform/wgl.h"

#include <cstring>

namespace {

class TFloorForm : public TForm {
public:
    TFloorForm();

    // Takes the window's device context, sets the first-choice pixel format
    // on it and makes a rendering context current on it.
    void FormCreate(TObject* Sender);
    // Clears the window to yellow and shows it.
    void FormPaint(TObject* Sender);

private:
    HDC dc_ = nullptr;
    HGLRC hrc_ = nullptr;
};

// Where the snowflake window stands, and as large, so that both get the same
// client area from the window manager.
const TFormDefinition<TFloorForm> floorDefinition = {
    .Left = 425,
    .Top = 140,
    .Width = 555,
    .Height = 555,
    .Caption = "floor",
    .Color = clBtnFace,
    .OnCreate = &TFloorForm::FormCreate,
    .OnPaint = &TFloorForm::FormPaint,
};

TFloorForm::TFloorForm() : TForm(floorDefinition) {}

void TFloorForm::FormCreate(TObject* /*Sender*/)
{
    dc_ = GetDC(Handle());
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    SetPixelFormat(dc_, ChoosePixelFormat(dc_, &descriptor), &descriptor);
    hrc_ = wglCreateContext(dc_);
    wglMakeCurrent(dc_, hrc_);
}

void TFloorForm::FormPaint(TObject* /*Sender*/)
{
    wglMakeCurrent(dc_, hrc_);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc_);
    wglMakeCurrent(nullptr, nullptr);
}

}  // namespace

int main()
{
    TFloorForm* floor = nullptr;
    Application->Initialize();
    Application->CreateForm(floor);
    Application->Run();
    return 0;
}
