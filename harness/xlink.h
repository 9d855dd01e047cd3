// A link to an X server of the harness's own: a proxy that clients connect
// to as to a display on the loopback (127.0.0.1:N), which forwards each
// connection to the server, every byte held back the same while in each
// direction, as over a network. It counts the round trips each client
// makes: the times it waits for a reply before it sends again.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class XLink {
public:
    // Forwards to the display: ":M" over its local socket, "127.0.0.1:M"
    // over TCP.
    XLink(std::string display, std::chrono::microseconds delayEachWay);
    ~XLink();
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    // The display to give clients, "127.0.0.1:N".
    const std::string& Name() const { return name_; }

    // The round trips the first client that connected made before it sent
    // its first image (PutImage, or MIT-SHM's): a swap of a software-drawn
    // frame. -1 while it has sent none.
    int RoundTripsBeforeFirstImage() const { return firstImageRoundTrips_; }

    struct Connection;

private:
    void Run();

    std::string name_;
    std::string upstream_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<std::unique_ptr<Connection>> connections_;  // the link's thread's alone
    std::atomic<int> firstImageRoundTrips_{-1};
    std::thread thread_;
};
