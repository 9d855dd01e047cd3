// The display's resolution as the program sees it, and a designed form's
// coordinates scaled to it.
#pragma once

// Pixels per logical inch of the system: 96 at 100 %, 144 at 150 %. The
// executable's manifest declares the program aware of the system's DPI, so
// this is the true one and the window's pixels are not stretched.
int SystemDpi();

// A position or size designed at 96 pixels per inch, in pixels at the
// system's DPI, rounded to nearest as MulDiv rounds.
int Scaled(int designed);
