// The snowflake window without a window of its own: bound to stand-in device
// and rendering contexts, which a stand-in GL only passes on, it paints its
// frame into whichever GL it is linked with.
#pragma once

#include "Unit1.h"

class UnboundForm1 : public TForm1 {
public:
    UnboundForm1()
    {
        dc = reinterpret_cast<HDC>(&dcTag_);
        hrc = reinterpret_cast<HGLRC>(&hrcTag_);
    }

    void Paint() { FormPaint(this); }

private:
    int dcTag_ = 0, hrcTag_ = 0;
};
