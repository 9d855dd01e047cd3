// What the window tells the desktop about itself, as another client reads
// it. Each case starts its own X server.

#include "hostile_client.h"
#include "hostile_run.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// --- What the window tells the desktop ------------------------------------

class WindowClass : public ProgramOnItsOwnServer {};

TEST_F(WindowClass, IsTheDesktopEntrysStartupWmClass)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient other(server->Name());
    EXPECT_EQ(other.WmClass(window), (std::pair<std::string, std::string>{"koch-snowflake", "koch-snowflake"}));
}

}  // namespace
