// One whole frame of the snowflake window, drawn into a GL that does
// nothing: what a paint costs the program itself, apart from the driver.

#include "standins/unbound_form.h"

#include <benchmark/benchmark.h>

namespace {

// A frame as the window paints it, from binding the context to the swap.
void WholeFrame(benchmark::State& state)
{
    UnboundForm1 form;
    while (state.KeepRunning())
        form.Paint();
}
BENCHMARK(WholeFrame);

}  // namespace

BENCHMARK_MAIN();
