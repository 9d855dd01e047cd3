// Half a minute of random traffic from another client at the program's
// window (see hostile_fuzz.h), on a bare server: a window manager would
// take part of it as its own business (openbox crashes under it, and then
// destroys the windows it framed). Afterwards the program still runs,
// draws its picture when exposed, and sleeps.

#include "hostile_fuzz.h"
#include "hostile_run.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

using namespace std::chrono_literals;

namespace {

constexpr auto trafficTime = 30s;
// Requests sent between two round trips through the program: a ping it
// answers once it has read all that came before.
constexpr int stepsPerRoundTrip = 64;

// HOSTILE_FUZZ_SEED replays a run; otherwise each run has a seed of its own.
std::uint64_t Seed()
{
    if (const char* seed = std::getenv("HOSTILE_FUZZ_SEED"); seed && *seed)
        return std::strtoull(seed, nullptr, 0);
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

// Everything the program said was the one line a window sized past what
// the GL can draw into brings, if that.
::testing::AssertionResult SaysAtMostTheSizeNotice(const std::string& error)
{
    std::istringstream lines(error);
    int notices = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("koch-snowflake: the window is ") ||
            line.find("larger than the GL can draw into") == std::string::npos)
            return ::testing::AssertionFailure() << "it said: " << line;
        ++notices;
    }
    if (notices > 1)
        return ::testing::AssertionFailure() << "the size notice " << notices << " times: " << error;
    return ::testing::AssertionSuccess();
}

class RandomTraffic : public ProgramOnItsOwnServer {};

TEST_F(RandomTraffic, LeavesTheProgramRunningDrawingAndAsleep)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed) + ": HOSTILE_FUZZ_SEED=" + std::to_string(seed) + " replays it");
    const Rect area = x->ClientArea(window);
    FuzzingClient fuzz(server->Name(), window, seed);
    const auto end = std::chrono::steady_clock::now() + trafficTime;
    long roundTrips = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < stepsPerRoundTrip; ++i)
            fuzz.Step();
        ++roundTrips;
        fuzz.SendPing(window, roundTrips);
        ASSERT_TRUE(fuzz.WaitForPong(roundTrips, 10s))
            << "no answer to ping " << roundTrips << " within 10 s, after " << fuzz.Tally() << ": " << Fate(*program);
    }
    std::cout << "sent " << fuzz.Tally() << ", in " << roundTrips << " round trips\n";

    fuzz.Restore(area);
    ASSERT_FALSE(program->Wait(std::chrono::milliseconds::zero())) << Fate(*program);
    x->Scribble(window);
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFrameAgain(*x, window, first)) << Fate(*program);
    EXPECT_TRUE(ShowsTheConstruction(first));
    EXPECT_TRUE(SleepsWhileNothingHappens(program->Pid()));
    EXPECT_TRUE(SaysAtMostTheSizeNotice(program->Stderr()));
}

}  // namespace
