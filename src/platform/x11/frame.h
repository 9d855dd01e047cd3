// The frame a window manager puts round a top-level window: what the
// running window manager tells of frames, and the frame itself, learnt
// before the window is mapped where the window manager has answered
// _NET_REQUEST_FRAME_EXTENTS by then, else once it has framed the mapped
// window.
#pragma once

#include "property_reads.h"
#include "window_news.h"

#include <X11/Xlib.h>

#include <optional>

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

// What the root tells of the window manager, asked before the GL is set up
// so that the replies come in with the GL's own; then the read of the check
// window it names.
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

// What the window manager that named that check window says it does.
WindowManagerTraits DescribeWindowManager(WindowManagerQuery& query);

// A frame asked for before the window is mapped: the request's serial.
struct FrameRequest {
    unsigned long serial;
};

// Asks for the frame of the unmapped window, where the window manager
// offers to tell it. The answer is not waited for: it is taken at the map
// if it has come by then, else with what the window manager does at the map.
std::optional<FrameRequest> RequestFrame(Window window, const WindowManagerTraits& manager);

// The answer to the request, if it has come by now, for a window whose outer
// size is to be width x height; none where it has not come, or makes no
// sense.
std::optional<FrameExtents> AnswerToFrameRequest(Window window, const FrameRequest& request, int width, int height);

// What the window manager did with the mapped window: what the server told
// of it, and the frame round it, where it was still to be learnt and could be.
struct MappedFrame {
    WindowNews news;
    std::optional<FrameExtents> frame;
};

// Waits a short while until the window manager has shown the window mapped
// since the request with that serial, and, where the frame is not known yet,
// told the frame round it, whose outer size is to be width x height: in
// _NET_FRAME_EXTENTS, or, one older than EWMH, by its frame window. No
// frame where the window is not framed, the frame is not told, or makes no
// sense.
MappedFrame WaitForFrame(Window window, unsigned long sinceRequest, const WindowManagerTraits& manager, bool frameKnown,
    int width, int height);

// Waits a short while for the window manager to grant the resize request
// with that serial, to width x height; returns what the server told of the
// window. The sizes it tells of its own configures, before and meanwhile,
// are no answer: fluxbox tells the old size, and one that refuses is waited
// for to the end.
WindowNews WaitForResize(Window window, unsigned long resizeRequest, int width, int height);
