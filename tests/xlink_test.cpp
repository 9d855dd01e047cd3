// The harness's link: links made at once, as the tests running side by
// side make them, each listens on a display of its own; and the round
// trips it counts for a client that waits on several threads at once.

#include "harness/process.h"
#include "harness/xlink.h"
#include "harness/xserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(XLinks, MadeAtOnceEachListenOnADisplayOfTheirOwn)
{
    constexpr int threads = 16, linksEach = 8, rounds = 10;
    std::mutex lock;
    std::set<std::string> names;
    std::vector<std::string> failures;
    std::vector<std::thread> makers;
    makers.reserve(threads);
    for (int t = 0; t < threads; ++t)
        makers.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                std::vector<std::unique_ptr<XLink>> links;
                links.reserve(linksEach);
                try {
                    for (int i = 0; i < linksEach; ++i)
                        links.push_back(std::make_unique<XLink>(":0", 1ms));
                } catch (const std::runtime_error& e) {
                    const std::lock_guard<std::mutex> hold(lock);
                    failures.emplace_back(e.what());
                }
                const std::lock_guard<std::mutex> hold(lock);
                for (const auto& link : links)
                    EXPECT_TRUE(names.insert(link->Name()).second) << link->Name() << " is another link's";
                for (const auto& link : links)
                    names.erase(link->Name());
            }
        });
    for (auto& maker : makers)
        maker.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " links did not start, the first: " << failures.front();
}

// The round trips the waiting client made before its image, on a link
// that follows it: THREADS threads, each waiting WAITS times in a row.
int RoundTripsOf(const XServer& server, int threads, int waits)
{
    XLink link(server.Name(), 2ms, XLink::Following::Later);
    Process client({WAITING_CLIENT_PATH, std::to_string(threads), std::to_string(waits)}, {{"DISPLAY", link.Name()}});
    link.Follow(client.Pid());
    const auto status = client.Wait(20s);
    EXPECT_EQ(status, 0) << "the waiting client: " << client.Stderr();
    return link.RoundTripsBeforeFirstImage();
}

// Waits one after another are each a round trip; waits of several threads
// at once are one: the count is the longest chain, whichever thread waited.
TEST(XLinkRoundTrips, AreTheLongestChainOfWaitsWhicheverThreadWaited)
{
    const XServer server;
    const int five = RoundTripsOf(server, 1, 5);
    ASSERT_GE(five, 5);
    EXPECT_EQ(RoundTripsOf(server, 1, 20), five + 15) << "twenty waits in a row";
    EXPECT_EQ(RoundTripsOf(server, 4, 5), five) << "four threads waiting five times each, at once";
}

}  // namespace
