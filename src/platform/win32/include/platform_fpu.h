// The floating-point environment the drawing expects, as Windows programs
// built around the system's GL binding start with it.
#pragma once

#include <cfenv>

// Masks every floating-point exception for the rest of the run, rounding to
// nearest: a division by zero gives an infinity, never a trap.
//
// On 32-bit x86, where the arithmetic is the x87's, its control word is
// loaded as the GL binding's start-up loads it, 0x133F: all exceptions
// masked, 64-bit precision, round to nearest. SSE's MXCSR, which the GL's
// own code may use, is set as on x86-64, where it holds the arithmetic: all
// six exceptions masked, round to nearest, no flags raised. mingw-w64's
// feholdexcept leaves MXCSR's masks as they were.
inline void MaskFloatingPointExceptions()
{
    std::fenv_t previous;
    std::feholdexcept(&previous);
    std::fesetround(FE_TONEAREST);
#if defined(__i386__)
    const unsigned short controlWord = 0x133F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
    if (!__builtin_cpu_supports("sse"))
        return;
#endif
#if defined(__i386__) || defined(__x86_64__)
    constexpr unsigned allMasked = 0x1F80, rounding = 0x6000, flags = 0x3F;
    unsigned mxcsr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr = (mxcsr | allMasked) & ~(rounding | flags);
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
}
