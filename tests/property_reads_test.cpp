// The X11 backend's property reads on a real X server: a read gives the
// 32-bit items of the type it asked for, and nothing for any other
// property, for a window that has gone, or for a read never sent.

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "connection.h"
#include "harness/xserver.h"
#include "property_reads.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The connection, on a server of the tests' own that lives until exit:
// the backend opens its display once for the life of the process.
Display* Open()
{
    static const XServer server(XServer::Glx::Off);
    static Display* const display = [] {
        setenv("DISPLAY", server.Name().c_str(), 1);
        OpenConnection();
        return Connection();
    }();
    return display;
}

// The read taken, where it has no reply to wait for: on a thread of its
// own, so that a wait for a reply that never comes ends the tests (after
// 10 s) rather than hanging them.
std::vector<long> TakenWithoutWaiting(PropertyRead read)
{
    auto taking = std::make_shared<std::promise<std::vector<long>>>();
    std::future<std::vector<long>> taken = taking->get_future();
    std::thread([read, taking]() mutable { taking->set_value(TakeProperty32(read)); }).detach();
    if (taken.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "waited for a reply that never comes";
        std::_Exit(EXIT_FAILURE);  // the connection is the waiting thread's now
    }
    return taken.get();
}

// A window of the test's own, and the property the reads ask for.
class PropertyReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = Open();
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        name = Intern("_KOCH_SNOWFLAKE_TEST_ITEMS");
    }

    void TearDown() override
    {
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    // Sets the property, of that type, from bytes laid out in that format.
    void Set(Atom type, int format, const void* data, int items) const
    {
        XChangeProperty(
            display, window, name, type, format, PropModeReplace, static_cast<const unsigned char*>(data), items);
    }

    Display* display = nullptr;
    Window window = None;
    Atom name = None;
};

TEST_F(PropertyReads, GiveThe32BitItemsOfTheTypeAskedFor)
{
    const long items[] = {7, 0x7fffffff, 3};  // Xlib's 32-bit format is a long each
    Set(XA_CARDINAL, 32, items, 3);
    EXPECT_EQ(Property32(window, name, XA_CARDINAL), (std::vector<long>{7, 0x7fffffff, 3}));

    // Asked ahead and taken later, twice: once.
    PropertyRead read = AskProperty32(window, name, XA_CARDINAL);
    EXPECT_EQ(TakeProperty32(read), (std::vector<long>{7, 0x7fffffff, 3}));
    EXPECT_EQ(TakenWithoutWaiting(read), std::vector<long>{}) << "taken a second time";
}

// What a read gives nothing for: a property of another type, or of
// another format, than 32-bit items of the type asked for.
struct NothingCase {
    const char* name;
    Atom type;
    int format;  // 0: the property is not set
};

void PrintTo(const NothingCase& row, std::ostream* out) { *out << row.name; }

class GivesNothing : public PropertyReads, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(GivesNothing, ForAPropertyThatIsNotOneOf32BitItemsOfTheType)
{
    // Eight bytes each: two 32-bit items, were they read as such.
    static const unsigned char bytes[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    static const short shorts[4] = {1, 0, 2, 0};
    static const long longs[2] = {1, 2};
    const NothingCase& row = GetParam();
    if (row.format == 8)
        Set(row.type, 8, bytes, 8);
    else if (row.format == 16)
        Set(row.type, 16, shorts, 4);
    else if (row.format == 32)
        Set(row.type, 32, longs, 2);
    EXPECT_EQ(Property32(window, name, XA_CARDINAL), std::vector<long>{});
}

INSTANTIATE_TEST_SUITE_P(Properties, GivesNothing,
    ::testing::Values(NothingCase{"Missing", XA_CARDINAL, 0}, NothingCase{"OfAnotherType", XA_WINDOW, 32},
        NothingCase{"OfBytes", XA_CARDINAL, 8}, NothingCase{"OfShorts", XA_CARDINAL, 16}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PropertyReads, GiveNothingForAWindowThatHasGone)
{
    const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XErrorCapture capture;
    EXPECT_EQ(Property32(gone, name, XA_CARDINAL), std::vector<long>{});
    EXPECT_EQ(capture.FirstError(), "") << "the read's own error is not Xlib's";
}

// A read that was never sent gives nothing, at once, and leaves the replies
// of those that were to them.
TEST_F(PropertyReads, GiveNothingForAReadNeverSent)
{
    const long items[] = {5};
    Set(XA_CARDINAL, 32, items, 1);
    PropertyRead sent = AskProperty32(window, name, XA_CARDINAL);
    EXPECT_EQ(TakenWithoutWaiting(PropertyRead{}), std::vector<long>{});
    EXPECT_EQ(TakeProperty32(sent), std::vector<long>{5});
}

}  // namespace
