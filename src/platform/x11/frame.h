// The frame a window manager puts round a top-level window: what the
// running window manager tells of frames, and the window shown with its
// frame learnt, before the map where the window manager has answered
// _NET_REQUEST_FRAME_EXTENTS by then, else once it has framed the mapped
// window, and its client sized to fit.
#pragma once

#include "property_reads.h"

#include <X11/Xlib.h>

#include <optional>

// A size in pixels.
struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct FrameExtents {
    long left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

// What the window manager, if one runs, says it does (EWMH).
struct WindowManagerTraits {
    // Its _NET_SUPPORTING_WM_CHECK holds: the root's check window exists and
    // names itself. A window manager that has gone leaves the root's stale.
    bool ewmh = false;
    // It lists _NET_REQUEST_FRAME_EXTENTS and _NET_FRAME_EXTENTS.
    bool answersRequests = false;
    bool setsExtents = false;
};

// What the root tells of the window manager, asked with the window's own
// requests so that the replies come in with the round trip that tells
// whether it was made; then the read of the check window it names.
struct WindowManagerQuery {
    PropertyRead check, supported;
    Window checkWindow = None;
    PropertyRead self;
};

// Sends the root's reads: its _NET_SUPPORTING_WM_CHECK and _NET_SUPPORTED.
WindowManagerQuery AskWindowManager();

// Takes the root's check window and sends the read of its own
// _NET_SUPPORTING_WM_CHECK, where the root names one.
void AskCheckWindow(WindowManagerQuery& query);

// What the window manager that named that check window says it does: the
// check window's read is waited for, where it was sent.
WindowManagerTraits DescribeWindowManager(WindowManagerQuery& query);

// A frame asked for before the window is mapped: the request's serial.
struct FrameRequest {
    unsigned long serial;
};

// Asks for the frame of the unmapped window, where the window manager
// offers to tell it. The answer is not waited for: it is taken at the map
// if it has come by then, else with what the window manager does at the map.
std::optional<FrameRequest> RequestFrame(Window window, const WindowManagerTraits& manager);

struct NativeWindow;

// Maps the window, the first time, and learns its frame: the answer to the
// request taken if it has come, and the client sized to it before the map;
// else, after the map, the frame the window manager tells or puts round the
// window, and the client sized to fit, unless someone else has sized it.
// Each wait is short and bounded. The window's sizes are its own
// (native_window.h): the client is sized through ResizeClient, and the
// size the server last told is left in the window.
void ShowFramed(NativeWindow& window);
