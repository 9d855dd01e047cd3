// One whole frame of the snowflake window, drawn into a GL that does
// nothing: what a paint costs the program itself, apart from the driver.

#include "Unit1.h"

#include <benchmark/benchmark.h>

namespace {

// A frame as the window paints it, from binding the context to the swap.
void WholeFrame(benchmark::State& state)
{
    TForm1 form;
    int dcTag = 0, hrcTag = 0;
    form.dc = reinterpret_cast<HDC>(&dcTag);
    form.hrc = reinterpret_cast<HGLRC>(&hrcTag);
    while (state.KeepRunning())
        form.FormPaint(&form);
}
BENCHMARK(WholeFrame);

}  // namespace

BENCHMARK_MAIN();
