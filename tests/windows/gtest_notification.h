// GoogleTest's Notification, for GCC 12's win32 thread model. GoogleTest
// builds its own on std::mutex and std::condition_variable, which that
// thread model lacks; told by GTEST_HAS_NOTIFICATION_ that one is provided,
// it takes this one, forced into each of its sources. Only GoogleTest's own
// thread helpers wait on it; the tests here run on one thread.
#pragma once

#include <atomic>

namespace testing::internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true, std::memory_order_release); }

    // Spins until notified.
    void WaitForNotification()
    {
        while (!notified_.load(std::memory_order_acquire)) {}
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
