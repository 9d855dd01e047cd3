// The round trips the program makes before its first frame, counted on a
// link of the harness's own between it and the X server, beside those of a
// bare GLX window that asks nothing of its own: over a remote display each
// costs the link's round-trip time.

#include "harness/eventually.h"
#include "harness/xlink.h"
#include "program_window.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The round trips the client, started on the link's display, made on it
// before its first frame; -1 if it showed none.
template <class Start>
int RoundTrips(const XServer& server, Start start)
{
    // Held back a little each way, as over a network: requests sent
    // together are answered together, whatever the machine's load.
    const XLink link(server.Name(), 5ms);
    const auto client = start(link.Name());
    int count = -1;
    Eventually([&] { return (count = link.RoundTripsBeforeFirstImage()) >= 0; }, 10s);
    return count;
}

struct RoundTripCase {
    const char* name;
    WindowManagerKind windowManager;
    // The round trips of the program's own: the one that tells the window
    // was made, which brings the root's reads; where a window manager
    // names its check window, that window's read; under one that answers,
    // the frame it tells. The atoms go with the GL's first request.
    int own;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

// A server, with the window manager if the case has one.
class RoundTripsBeforeTheFirstFrame : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override
    {
        if (GetParam().windowManager == WindowManagerKind::Openbox)
            windowManager = std::make_unique<WindowManager>(server);
    }

    // How many more the program may make than the bare GLX window, whose
    // Xlib sets up the keyboard extension as it opens the display: two
    // round trips that the program, which reads no keys, does not make.
    int OwnRoundTrips() const { return GetParam().own - keyboardExtension; }
    static constexpr int keyboardExtension = 2;

    XServer server;
    std::unique_ptr<WindowManager> windowManager;
};

TEST_P(RoundTripsBeforeTheFirstFrame, AreTheGlsAndXlibsAndAFewOfItsOwn)
{
    const int bare = RoundTrips(server, [](const std::string& display) {
        return std::make_unique<Process>(std::vector<std::string>{BARE_GLX_WINDOW_PATH},
            Process::Environment{{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    });
    ASSERT_GE(bare, 0) << "the bare GLX window showed no frame";
    const auto startProgram = [](const std::string& display) { return StartProgram({{"DISPLAY", display}}); };
    const int program = RoundTrips(server, startProgram);
    ASSERT_GE(program, 0) << "the program showed no frame";
    EXPECT_LE(program, bare + OwnRoundTrips()) << "the bare GLX window made " << bare;
}

INSTANTIATE_TEST_SUITE_P(Servers, RoundTripsBeforeTheFirstFrame,
    ::testing::Values(
        RoundTripCase{"BareX", WindowManagerKind::None, 1}, RoundTripCase{"Openbox", WindowManagerKind::Openbox, 3}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
