// The round trips the program makes before its first frame, counted on a
// link of the harness's own between it and the X server, beside those of a
// bare GLX window that asks nothing of its own: over a remote display each
// costs the link's round-trip time.

#include "harness/eventually.h"
#include "harness/xlink.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Whether the client, and the window manager if one is named, are stopped
// and resumed again and again, in turn, while the client starts.
enum class Pauses { None, Many };

// The round trips the client, started on the link's display, made on it
// before its first frame; -1 if it showed none.
template <class Start>
int RoundTrips(const XServer& server, const Start& start, Pauses pauses = Pauses::None, pid_t windowManager = 0)
{
    // Held back a little each way, as over a network; and what the server
    // sends reaches the client only while it waits, so that a pause of the
    // client's between two requests is no round trip.
    XLink link(server.Name(), 5ms, XLink::Following::Later);
    const auto client = start(link.Name());
    link.Follow(client->Pid());
    // Each pause longer than the link's round trip, as a busy machine may
    // hold a client between two requests it sends without waiting.
    std::atomic<bool> started{false};
    std::thread pauser;
    if (pauses == Pauses::Many)
        pauser = std::thread([&] {
            for (int i = 0; !started; ++i) {
                const pid_t paused = windowManager && i % 2 ? windowManager : client->Pid();
                kill(paused, SIGSTOP);
                std::this_thread::sleep_for(15ms);
                kill(paused, SIGCONT);
                std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * (i % 5)));
            }
        });
    int count = -1;
    Eventually([&] { return (count = link.RoundTripsBeforeFirstImage()) >= 0; }, 20s);
    started = true;
    if (pauser.joinable())
        pauser.join();
    return count;
}

// A bare GLX window on the display.
std::unique_ptr<Process> StartBareGlxWindow(const std::string& display)
{
    return std::make_unique<Process>(std::vector<std::string>{BARE_GLX_WINDOW_PATH},
        Process::Environment{{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
}

struct RoundTripCase {
    const char* name;
    std::optional<WindowManager::Kind> windowManager;
    // The round trips the program may make beyond the bare GLX window's:
    // the one that brings the root's reads, and with them the outcome of
    // the window's making (both sent after the GL has set up); where a
    // window manager speaks EWMH, the read of the check window the root
    // names, and the read of the frame it tells (the answer to the frame
    // request, or the extents it sets as it frames the window: a
    // PropertyNotify carries no value). One older than EWMH (twm) is read
    // at its frame window instead: the tree up to the root, both geometries
    // and the client's place in the root. The atoms go with the GL's first
    // request.
    int own;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

// A server, with the window manager if the case has one.
class RoundTripsBeforeTheFirstFrame : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override
    {
        if (GetParam().windowManager)
            windowManager = std::make_unique<WindowManager>(server, *GetParam().windowManager);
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
    const int bare = RoundTrips(server, StartBareGlxWindow);
    ASSERT_GE(bare, 0) << "the bare GLX window showed no frame";
    const auto startProgram = [](const std::string& display) { return StartProgram({{"DISPLAY", display}}); };
    const int program = RoundTrips(server, startProgram);
    ASSERT_GE(program, 0) << "the program showed no frame";
    EXPECT_LE(program, bare + OwnRoundTrips()) << "the program made " << program << ", the bare GLX window " << bare;
}

INSTANTIATE_TEST_SUITE_P(Servers, RoundTripsBeforeTheFirstFrame,
    ::testing::Values(RoundTripCase{"BareX", std::nullopt, 1},
        RoundTripCase{"Openbox", WindowManager::Kind::Openbox, 3},
        RoundTripCase{"Fluxbox", WindowManager::Kind::Fluxbox, 3},
        RoundTripCase{"Icewm", WindowManager::Kind::Icewm, 3}, RoundTripCase{"Xfwm4", WindowManager::Kind::Xfwm4, 3},
        RoundTripCase{"Jwm", WindowManager::Kind::Jwm, 3}, RoundTripCase{"Metacity", WindowManager::Kind::Metacity, 3},
        RoundTripCase{"Twm", WindowManager::Kind::Twm, 6}, RoundTripCase{"Fvwm", WindowManager::Kind::Fvwm, 3},
        RoundTripCase{"Awesome", WindowManager::Kind::Awesome, 3}),
    [](const auto& test) { return std::string(test.param.name); });

// The count is the client's own: the same when the client is paused again
// and again as it starts, or the window manager is, for a client whose
// requests do not depend on the window manager's pace (the bare GLX
// window's do not; the program's, which waits for the window manager's
// answers, do); and for the program on a server of its own.
TEST(RoundTripCount, IsTheSameHoweverTheClientOrTheWindowManagerIsPaused)
{
    const auto startProgram = [](const std::string& display) { return StartProgram({{"DISPLAY", display}}); };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Process>(const std::string&)> start;
        bool underWindowManager;
    };
    for (const Case& c : {Case{"the bare GLX window under openbox", StartBareGlxWindow, true},
             Case{"the program on a bare server", startProgram, false}}) {
        const XServer server;
        std::unique_ptr<WindowManager> windowManager;
        if (c.underWindowManager)
            windowManager = std::make_unique<WindowManager>(server);
        const int unpaused = RoundTrips(server, c.start);
        ASSERT_GE(unpaused, 0) << c.name << " showed no frame";
        EXPECT_EQ(RoundTrips(server, c.start, Pauses::Many, windowManager ? windowManager->Pid() : 0), unpaused)
            << c.name;
    }
}

}  // namespace
