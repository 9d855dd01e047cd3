// The floating-point environment the drawing expects.
#pragma once

#include <cfenv>

// Masks every floating-point exception for the rest of the run, rounding
// to nearest: a division by zero gives an infinity, never a trap.
inline void MaskFloatingPointExceptions()
{
    std::fenv_t previous;
    std::feholdexcept(&previous);
    std::fesetround(FE_TONEAREST);
}
