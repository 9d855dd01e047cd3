// The program idle: once its window shows its frame and nothing happens,
// it neither uses the CPU nor wakes up, bare and under a window manager.

#include "program_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// How often the process's main thread has given up the CPU of its own accord.
long VoluntarySwitches(pid_t pid)
{
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stol(line.substr(24));
    return -1;
}

class IdleProgram : public SnowflakeWindow {};

TEST_P(IdleProgram, UsesNoCpuAndItsMainThreadNeverWakesUp)
{
    // A loop that polled would burn most of a second's CPU.
    EXPECT_TRUE(SleepsWhileNothingHappens(program->Pid()));
    const long before = VoluntarySwitches(program->Pid());
    ASSERT_GE(before, 0) << "no reading of the main thread";
    std::this_thread::sleep_for(2s);
    // A timer, or a poll with a timeout, wakes the thread and puts it back
    // to sleep: one more voluntary switch each time.
    EXPECT_EQ(VoluntarySwitches(program->Pid()) - before, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, IdleProgram, ::testing::Values(WindowManagerKind::None, WindowManagerKind::Openbox), Name);

}  // namespace
