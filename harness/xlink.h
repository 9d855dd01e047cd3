// A link to an X server of the harness's own: a proxy that clients connect
// to as to a display on the loopback (127.0.0.1:N), which forwards each
// connection to the server, every byte held back the same while in each
// direction, as over a network. It counts the round trips each client
// makes: the times it waits for a reply before it sends again, one after
// another. A request sent once a reply has come is one round trip deeper
// than the deepest request answered by then, and the count is the depth the
// client reached: requests that one of its threads sends while another
// waits ride the same round trip.
//
// Counted from the wire alone, the round trips would depend on the pace
// of the machine: a client paused between two requests it sends without
// waiting looks as if it waited between them, if the first one's reply
// reached it meanwhile; and a reply that reaches it while it waits for a
// window manager's event looks like a wait of its own, or not, as the
// window manager is quick or slow. So the client the link is told to follow
// is given the server's messages only while it is blocked (none of its
// threads runnable), one at a time, each once it has taken the last; a
// round trip is counted at a request it sends once the last message it was
// given was a reply: the one it waited for. Its count is then its own,
// whatever the load.
#pragma once

#include <sys/types.h>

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
    // The same, for a first client that Follow() will name.
    enum class Following { Later };
    XLink(std::string display, std::chrono::microseconds delayEachWay, Following);
    ~XLink();
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    // The display to give clients, "127.0.0.1:N".
    const std::string& Name() const { return name_; }

    // The first client is the process with that pid, to be followed as
    // above. Nothing reaches the first client until it is told.
    void Follow(pid_t pid) { followed_ = pid; }

    // The round trips the first client that connected made before it sent
    // its first image (PutImage, or MIT-SHM's): a swap of a software-drawn
    // frame. -1 while it has sent none.
    int RoundTripsBeforeFirstImage() const { return firstImageRoundTrips_; }

    struct Connection;

private:
    XLink(std::string display, std::chrono::microseconds delayEachWay, pid_t followed);
    void Run();
    // Whether what the server sent on the connection waits for its client.
    bool Held(Connection& c, bool toClient) const;

    std::string name_;
    std::string upstream_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<std::unique_ptr<Connection>> connections_;  // the link's thread's alone
    std::atomic<int> firstImageRoundTrips_{-1};
    // 0 while not told; -1 for a link that follows none.
    std::atomic<pid_t> followed_{-1};
    std::thread thread_;
};
