// Preloaded into the program: turns on the division-by-zero and
// invalid-operation traps before main, as a parent process or a library
// might leave them. The program must mask them itself.

#include <cfenv>

namespace {

// Runs as the library is loaded, before the program's main.
__attribute__((constructor)) void TrapFloatingPointErrors() { feenableexcept(FE_DIVBYZERO | FE_INVALID); }

}  // namespace
