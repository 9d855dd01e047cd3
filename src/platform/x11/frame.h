// The frame a window manager puts round a top-level window: what the
// running window manager tells of frames, and the frame itself, learnt
// before the window is mapped where the window manager answers
// _NET_REQUEST_FRAME_EXTENTS, else once it has framed the mapped window.
#pragma once

#include "window_news.h"

#include <X11/Xlib.h>

#include <chrono>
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

// The window the root's _NET_SUPPORTING_WM_CHECK names, or None.
Window NamedCheckWindow();

// What the window manager that named that check window says it does.
WindowManagerTraits DescribeWindowManager(Window check);

// A frame asked for before the window is mapped: the request's serial, and
// until when the answer is waited for.
struct FrameRequest {
    unsigned long serial;
    std::chrono::steady_clock::time_point deadline;
};

// Asks for the frame of the unmapped window, where the window manager
// offers to tell it. The answer is awaited later, so that the GL can be set
// up meanwhile.
std::optional<FrameRequest> RequestFrame(Window window, const WindowManagerTraits& manager);

// The answer to the request, waited for until its deadline, for a window
// whose outer size is to be width x height; none where the window manager
// does not answer in time, or answers what makes no sense.
std::optional<FrameExtents> AnswerToFrameRequest(Window window, const FrameRequest& request, int width, int height);

// What the window manager did with the mapped window: what the server told
// of it, and the frame round it, where it was still to be learnt and could be.
struct MappedFrame {
    WindowNews news;
    std::optional<FrameExtents> frame;
};

// Waits a short while until the window manager has shown the window mapped
// by the request with that serial, and, where the frame is not known yet,
// told the frame round it, whose outer size is to be width x height: in
// _NET_FRAME_EXTENTS, or, one older than EWMH, by its frame window. No
// frame where the window is not framed, the frame is not told, or makes no
// sense.
MappedFrame WaitForFrame(Window window, unsigned long mapRequest, const WindowManagerTraits& manager, bool frameKnown,
    int width, int height);

// Waits a short while for the window manager to grant the resize request
// with that serial, to width x height; returns what the server told of the
// window. The sizes it tells of its own configures, before and meanwhile,
// are no answer: fluxbox tells the old size, and one that refuses is waited
// for to the end.
WindowNews WaitForResize(Window window, unsigned long resizeRequest, int width, int height);
