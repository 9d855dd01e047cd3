// The floating-point environment the drawing expects.
#pragma once

#if __has_include(<platform_fpu.h>)
// A backend whose system starts its programs in an environment of its own
// sets that one (the Windows backend: the x87 control word on 32-bit x86).
#include <platform_fpu.h>
#else
#include <cfenv>

// Masks every floating-point exception for the rest of the run, rounding
// to nearest: a division by zero gives an infinity, never a trap.
inline void MaskFloatingPointExceptions()
{
    std::fenv_t previous;
    std::feholdexcept(&previous);
    std::fesetround(FE_TONEAREST);
}
#endif
