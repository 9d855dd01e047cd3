// A client that sends the program's window random traffic from a seed:
// core events of every type with random fields, their windows mostly the
// program's own; client messages of random types, formats and data, pings
// naming random windows among them; property changes on the window with
// random names, types, formats and lengths up to 64 KiB; selection and
// drag-and-drop messages; and configure, restack, map and unmap requests.
// Never a real WM_DELETE_WINDOW: the program is not to be closed.
#pragma once

#include "hostile_client.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

class FuzzingClient : public HostileClient {
public:
    FuzzingClient(const std::string& display, Window target, std::uint64_t seed);

    // Sends one random request (sent on with the next round trip).
    void Step();
    // Puts the window back: mapped, no border, that area, above the others;
    // this client's own windows destroyed.
    void Restore(const Rect& area);
    // How many of each kind of request were sent, in words.
    std::string Tally() const;

private:
    enum Kind { CoreEvent, Message, Property, SelectionOrDrag, Configure, kinds };

    void SendCoreEvent();
    void SendClientMessage();
    void ChangeProperty();
    void SendSelectionOrDrag();
    void Reconfigure();

    // A window for a field of an event: mostly the program's own.
    Window BiasedWindow();
    // One of the atoms given by name, or now and then a random id.
    unsigned long AtomAmong(const std::vector<unsigned long>& atoms);
    // A random size for the window: mostly one the GL can draw into,
    // sometimes one far past any GL's limits.
    unsigned RandomSize();
    std::uint32_t Bits() { return static_cast<std::uint32_t>(random_()); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937_64 random_;
    Window target_;
    std::vector<Window> own_;
    std::vector<unsigned long> messageTypes_, protocols_, properties_, types_, selections_, targets_, xdnd_;
    unsigned long wmProtocols_, deleteWindow_, ping_;
    std::array<long, kinds> sent_{};
};
