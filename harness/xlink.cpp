#include "xlink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int firstPort = 6000;

// A little-endian 16- or 32-bit number in the stream.
unsigned Card16(const std::string& b, std::size_t at)
{
    // The casts keep a byte of 0x80 or more from being sign-extended where char is signed, which
    // would set all the higher bits.
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t Card32(const std::string& b, std::size_t at) { return Card16(b, at) | Card16(b, at + 2) << 16; }

// n rounded up to a multiple of four.
std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A connected socket to the display's server.
int ConnectTo(const std::string& display)
{
    const auto colon = display.rfind(':');
    const int number = std::stoi(display.substr(colon + 1));
    int fd = -1;
    if (colon == 0) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
    } else {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(firstPort + number));
        inet_pton(AF_INET, display.substr(0, colon).c_str(), &address.sin_addr);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    SetNonBlocking(fd);
    return fd;
}

// Each of the process's threads, by id: its state and how often it has
// been switched out, as the kernel tells them. Empty once it has gone.
using Threads = std::map<std::string, std::string>;
Threads ThreadsOf(pid_t pid)
{
    Threads threads;
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone)) {
        std::ifstream status(task.path() / "status");
        std::string line, told;
        while (std::getline(status, line))
            if (line.starts_with("State:") || line.find("ctxt_switches:") != std::string::npos)
                told += line + "\n";
        threads[task.path().filename().string()] = told;
    }
    return threads;
}

// The process's threads if it is blocked: every thread asleep, and none of
// them ran while they were read (each would have been switched out again).
std::optional<Threads> Blocked(pid_t pid)
{
    Threads threads = ThreadsOf(pid);
    for (const auto& thread : threads)
        if (!thread.second.starts_with("State:\tS"))
            return std::nullopt;
    if (ThreadsOf(pid) != threads)
        return std::nullopt;
    return threads;
}

// Whether the TCP connection from that port on the loopback to the other
// has bytes sent that the other end has not yet taken in, as the kernel's
// table of connections tells.
bool InFlight(unsigned from, unsigned to)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    char local[16], remote[16];
    unsigned localPort = 0, remotePort = 0, state = 0;
    unsigned long queued = 0;
    while (std::getline(table, line))
        if (std::sscanf(line.c_str(), " %*u: %8[0-9A-F]:%x %8[0-9A-F]:%x %x %lx", local, &localPort, remote,
                &remotePort, &state, &queued) == 6 &&
            localPort == from && remotePort == to && std::string(local) == "0100007F")
            return queued != 0;
    return false;
}

// The size of the server's message that the bytes begin with (the
// connection's setup reply first), or 0 while not all of it has come.
std::size_t MessageSize(const std::string& b, bool setupDone)
{
    std::size_t size = 0;
    if (!setupDone)
        size = b.size() < 8 ? 0 : 8 + 4 * std::size_t{Card16(b, 6)};
    else if (b.size() >= 32) {
        const unsigned type = static_cast<unsigned char>(b[0]) & 0x7f;
        size = type == 1 || type == 35 ? 32 + 4 * std::size_t{Card32(b, 4)} : 32;
    }
    return b.size() >= size ? size : 0;
}

// Bytes on their way one way, each chunk due at its time.
struct Direction {
    int from, to;
    std::deque<std::pair<Clock::time_point, std::string>> queue;
    std::size_t written = 0;  // of the front chunk
    bool closed = false;
};

}  // namespace

// One client's connection: both directions, and what the client's stream
// says of its round trips. The client's requests are read as it sends
// them, the server's replies as the client is given them.
struct XLink::Connection {
    Direction up, down;
    std::string requests, replies;  // bytes not parsed yet
    bool requestSetupDone = false, replySetupDone = false, littleEndian = true;
    std::uint16_t sequence = 0;
    std::map<std::uint16_t, std::string> extensionQueries;
    std::optional<unsigned> shmOpcode;
    // Each request's depth: how many round trips, one after another, came
    // before it. A request sent once a reply was the last message given is
    // one deeper than the deepest request answered so far; others go out at
    // the depth of the last. So requests that one thread sends while another
    // waits ride the same round trip, and the count is the longest chain of
    // waits, whichever thread waited.
    std::map<std::uint16_t, int> depths;
    int depth = 0, answeredDepth = 0;
    bool replySinceSent = false;
    int roundTrips = 0;
    bool imageSent = false;

    // The client the link follows is given the server's messages one at a
    // time, each once it has taken the last and is blocked again; a round
    // trip is a request it sends once a reply was the last it was given:
    // the reply it waited for. A reply it was given while it waited for
    // something else (a window manager's event) is not one, however the
    // window manager's pace orders them.
    bool followed = false;
    unsigned clientPort = 0, linkPort = 0;
    std::string uncut;  // the server's bytes not cut into messages yet
    bool uncutSetupDone = false, setupGiven = false;
    bool given = false;  // a message given that the client was not yet seen to take
    bool sentSinceGiven = false, lastGivenReply = false;
    Threads before;  // the client's threads as that message was given
    Clock::time_point givenAt;

    // What the client sent.
    void Requests(const std::string& bytes)
    {
        requests += bytes;
        if (followed ? lastGivenReply : replySinceSent)
            depth = std::max(depth, answeredDepth + 1);
        if (!imageSent)
            roundTrips = depth;
        replySinceSent = false;
        lastGivenReply = false;
        sentSinceGiven = true;
        for (;;) {
            if (!requestSetupDone) {
                if (requests.size() < 12)
                    return;
                littleEndian = requests[0] == 'l';
                const std::size_t size = 12 + Padded(Card16(requests, 6)) + Padded(Card16(requests, 8));
                if (requests.size() < size)
                    return;
                requests.erase(0, size);
                requestSetupDone = true;
                continue;
            }
            if (!littleEndian || requests.size() < 4)
                return;
            std::size_t size = 4 * std::size_t{Card16(requests, 2)};
            if (size == 0) {  // BIG-REQUESTS: the length follows
                if (requests.size() < 8)
                    return;
                size = 4 * std::size_t{Card32(requests, 4)};
            }
            if (size < 4 || requests.size() < size)
                return;
            ++sequence;
            if (!imageSent)
                depths[sequence] = depth;
            const unsigned opcode = static_cast<unsigned char>(requests[0]);
            if (opcode == 98 && size >= 8)  // QueryExtension
                extensionQueries[sequence] = requests.substr(8, std::min<std::size_t>(Card16(requests, 4), size - 8));
            const bool shmPutImage = shmOpcode && opcode == *shmOpcode && requests[1] == 3;
            if (opcode == 72 || shmPutImage)  // PutImage
                imageSent = true;
            requests.erase(0, size);
        }
    }

    // What the client was given.
    void Replies(const std::string& bytes)
    {
        replies += bytes;
        for (;;) {
            const std::size_t size = littleEndian || !replySetupDone ? MessageSize(replies, replySetupDone) : 0;
            if (size == 0)
                return;
            if (!replySetupDone) {
                replies.erase(0, size);
                replySetupDone = true;
                continue;
            }
            const unsigned type = static_cast<unsigned char>(replies[0]) & 0x7f;
            if (type == 1) {
                const auto asked = depths.find(static_cast<std::uint16_t>(Card16(replies, 2)));
                if (asked != depths.end())
                    answeredDepth = std::max(answeredDepth, asked->second);
                replySinceSent = true;
                const auto query = extensionQueries.find(static_cast<std::uint16_t>(Card16(replies, 2)));
                if (query != extensionQueries.end()) {
                    if (query->second == "MIT-SHM" && replies[8])
                        shmOpcode = static_cast<unsigned char>(replies[9]);
                    extensionQueries.erase(query);
                }
            }
            replies.erase(0, size);
        }
    }
};

XLink::XLink(std::string display, std::chrono::microseconds delayEachWay, Following)
    : XLink(std::move(display), delayEachWay, 0)
{
}

XLink::XLink(std::string display, std::chrono::microseconds delayEachWay) : XLink(std::move(display), delayEachWay, -1)
{
}

XLink::XLink(std::string display, std::chrono::microseconds delayEachWay, pid_t followed)
    : upstream_(std::move(display)), delay_(delayEachWay), followed_(followed)
{
    // The first display number whose port on the loopback is free. With
    // SO_REUSEADDR two sockets may bind the same port until one listens, so
    // a port is ours only once listen() takes it; if another link listened
    // first, the next number is tried.
    for (int number = 100; number < 1000 && name_.empty(); ++number) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error(std::string("the link has no socket: ") + std::strerror(errno));
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(firstPort + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0) {
            listener_ = fd;
            name_ = "127.0.0.1:" + std::to_string(number);
        } else
            close(fd);
    }
    if (name_.empty())
        throw std::runtime_error("the link found no port to listen on");
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        close(listener_);
        throw std::runtime_error("the link has no pipe");
    }
    SetNonBlocking(listener_);
    thread_ = std::thread([this] { Run(); });
}

XLink::~XLink()
{
    const char stop = 's';
    const ssize_t woken = write(wake_[1], &stop, 1);  // a pipe of our own: it takes one byte
    static_cast<void>(woken);
    thread_.join();
    // The thread has ended, so no lock is needed. The down direction holds the same two
    // descriptors the other way round, so closing those of up closes each once.
    for (const auto& c : connections_) {
        close(c->up.from);
        close(c->up.to);
    }
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

bool XLink::Held(Connection& c, bool toClient) const
{
    const pid_t followed = followed_;
    if (!c.followed || !toClient)
        return false;
    if (followed == 0)
        return true;
    const auto threads = Blocked(followed);
    if (!threads)
        return true;
    // Not yet taken: it has not run since it was given the last. (A client
    // that never wakes for it is given the next after a second.)
    if (c.given && !c.sentSinceGiven && *threads == c.before && !threads->empty() &&
        Clock::now() - c.givenAt < std::chrono::seconds(1))
        return true;
    // What it sent before it blocked, all read first: still in its socket's
    // queue or ours, it would look sent after what it is given now.
    int unread = 0;
    if (InFlight(c.clientPort, c.linkPort) || ioctl(c.up.from, FIONREAD, &unread) != 0 || unread > 0)
        return true;
    c.given = false;
    c.before = *threads;
    return false;
}

void XLink::Run()
{
    // How soon a client held back is looked at again.
    constexpr auto heldLookedAt = std::chrono::microseconds(500);
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        std::optional<Clock::duration> timeout;
        const auto before = Clock::now();
        for (const auto& c : connections_)
            for (Direction* d : {&c->up, &c->down}) {
                if (!d->closed)
                    fds.push_back({d->from, POLLIN, 0});
                if (d->queue.empty())
                    continue;
                const auto due = d->queue.front().first;
                if (due <= before && Held(*c, d == &c->down))
                    timeout = std::min<Clock::duration>(timeout.value_or(heldLookedAt), heldLookedAt);
                else if (due <= before)
                    fds.push_back({d->to, POLLOUT, 0});
                else
                    timeout = std::min(timeout.value_or(due - before), due - before);
            }
        // To the microsecond: a millisecond more at each hop would lengthen
        // the link.
        timespec wait{};
        if (timeout) {
            const auto us = std::chrono::ceil<std::chrono::microseconds>(*timeout).count();
            wait = {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
        }
        ppoll(fds.data(), fds.size(), timeout ? &wait : nullptr, nullptr);
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            const int server = client >= 0 ? ConnectTo(upstream_) : -1;
            if (server >= 0) {
                const int one = 1;
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto c = std::make_unique<Connection>();
                c->up = {client, server, {}, 0, false};
                c->down = {server, client, {}, 0, false};
                c->followed = connections_.empty() && followed_ != -1;
                sockaddr_in ends[2]{};
                socklen_t sizes[2] = {sizeof ends[0], sizeof ends[1]};
                getpeername(client, reinterpret_cast<sockaddr*>(&ends[0]), &sizes[0]);
                getsockname(client, reinterpret_cast<sockaddr*>(&ends[1]), &sizes[1]);
                c->clientPort = ntohs(ends[0].sin_port);
                c->linkPort = ntohs(ends[1].sin_port);
                connections_.push_back(std::move(c));
            } else if (client >= 0)
                close(client);
        }
        const auto now = Clock::now();
        for (const auto& c : connections_)
            for (Direction* d : {&c->up, &c->down}) {
                // What came in, held back for the link's delay.
                char buffer[1 << 16];
                ssize_t got = 0;
                while (!d->closed && (got = read(d->from, buffer, sizeof buffer)) > 0) {
                    std::string bytes(buffer, static_cast<std::size_t>(got));
                    if (d == &c->up) {
                        c->Requests(bytes);
                        // The first client's count is final at its first
                        // image: the test's thread may read it from then.
                        if (c == connections_.front() && c->imageSent && firstImageRoundTrips_ < 0)
                            firstImageRoundTrips_ = c->roundTrips;
                    }
                    if (d == &c->down && c->followed && c->littleEndian) {
                        // Cut into whole messages, to be given one at a time.
                        c->uncut += bytes;
                        std::size_t size = 0;
                        while ((size = MessageSize(c->uncut, c->uncutSetupDone)) > 0) {
                            d->queue.emplace_back(now + delay_, c->uncut.substr(0, size));
                            c->uncut.erase(0, size);
                            c->uncutSetupDone = true;
                        }
                    } else
                        d->queue.emplace_back(now + delay_, std::move(bytes));
                }
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                    d->closed = true;
                // What is due goes on, as far as the other end takes it.
                const bool held = !d->queue.empty() && d->queue.front().first <= now && Held(*c, d == &c->down);
                while (!held && !d->queue.empty() && d->queue.front().first <= now) {
                    const std::string& chunk = d->queue.front().second;
                    const ssize_t put = write(d->to, chunk.data() + d->written, chunk.size() - d->written);
                    if (put <= 0)
                        break;
                    if (d == &c->down)
                        c->Replies(chunk.substr(d->written, static_cast<std::size_t>(put)));
                    d->written += static_cast<std::size_t>(put);
                    if (d->written == chunk.size()) {
                        const bool reply = c->setupGiven && (static_cast<unsigned char>(chunk[0]) & 0x7f) == 1;
                        d->queue.pop_front();
                        d->written = 0;
                        if (d == &c->down && c->followed) {
                            c->setupGiven = true;
                            c->given = true;
                            c->sentSinceGiven = false;
                            c->lastGivenReply = reply;
                            c->givenAt = now;
                            break;
                        }
                    }
                }
                // An end that has closed, once all it sent is on, closes the other.
                if (d->closed && d->queue.empty())
                    shutdown(d->to, SHUT_WR);
            }
    }
}
