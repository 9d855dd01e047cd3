// Waiting in the tests for something another process does.
#pragma once

#include <chrono>
#include <thread>

// Polls the condition, every few milliseconds unless told otherwise, until
// it holds or the timeout passes; returns whether it held.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout,
    std::chrono::microseconds pause = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}
