// An X client that waits for replies on several threads at once: each of
// THREADS threads, all started together, asks the server WAITS times in a
// row for the input focus, each time waiting for the reply before it asks
// again. Then it puts a one-pixel image on the root window and waits for
// the server to have it. A client for the link's count of round trips.
//
//   waiting_client THREADS WAITS

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    const int threads = argc == 3 ? std::atoi(argv[1]) : 0, waits = argc == 3 ? std::atoi(argv[2]) : 0;
    if (threads <= 0 || waits <= 0) {
        std::fputs("usage: waiting_client THREADS WAITS\n", stderr);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("waiting_client: cannot open the display\n", stderr);
        return 1;
    }
    std::latch started(threads);
    std::vector<std::thread> askers;
    askers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        askers.emplace_back([&] {
            started.arrive_and_wait();
            for (int i = 0; i < waits; ++i)
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        });
    for (auto& asker : askers)
        asker.join();

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, screen->root, 0, nullptr);
    const std::uint32_t pixel = 0;
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, 1, 1, 0, 0, 0, screen->root_depth,
        sizeof pixel, reinterpret_cast<const std::uint8_t*>(&pixel));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return 0;
}
