// The harness's link: links made at once, as the tests running side by
// side make them, each listens on a display of its own.

#include "harness/xlink.h"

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

}  // namespace
