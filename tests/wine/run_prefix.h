// One Wine prefix for the whole run of a test executable: making one takes
// seconds. Each test waits for its server to end before the next starts.
#pragma once

#include "harness/wine.h"

#include <gtest/gtest.h>

// The run's prefix, from the first test's start to the last one's end.
inline WinePrefix* prefix = nullptr;

class RunPrefix : public ::testing::Environment {
public:
    void SetUp() override { prefix = new WinePrefix(); }
    void TearDown() override
    {
        delete prefix;
        prefix = nullptr;
    }
};

inline const auto* const runPrefixRegistered = ::testing::AddGlobalTestEnvironment(new RunPrefix);
