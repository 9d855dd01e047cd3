// The application and its forms on X11: the main form's window, and the
// event loop that answers it. The loop sleeps in poll() until the X server
// has something; everything read in one wake-up is handled, and the paint
// requests among it are answered by one paint.

#include "platform/forms.h"

#include "connection.h"
#include "messages.h"
#include "native_window.h"
#include "report.h"

#include <poll.h>

#include <cerrno>

namespace {

TApplication application;

// What the events read in one wake-up asked of the program.
struct Requests {
    bool paint = false;
    bool close = false;
};

// Answers the window manager's ping, to show the program is alive: the
// message sent back to the root, naming the root (EWMH, "_NET_WM_PING").
void AnswerPing(const XClientMessageEvent& ping)
{
    XEvent pong{};
    pong.xclient = ping;
    pong.xclient.window = DefaultRootWindow(Connection());
    XSendEvent(Connection(), pong.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &pong);
}

// A message to the window from the window manager: close it, or show that
// the program is alive, for the protocols WM_PROTOCOLS names (ICCCM
// 4.1.2.7; 4.2.8.1, window deletion). Anything else sent to it is no
// business of ours.
void HandleMessage(const XClientMessageEvent& message, Window window, Requests& requests)
{
    if (message.message_type != Intern("WM_PROTOCOLS") || message.format != 32)
        return;
    const auto protocol = static_cast<Atom>(message.data.l[0]);
    if (protocol == Intern("WM_DELETE_WINDOW"))
        requests.close = true;
    else if (protocol == Intern("_NET_WM_PING") && static_cast<Window>(message.data.l[2]) == window)
        AnswerPing(message);
}

// One event: a paint request, a new size, the window's end or a message;
// every other one, and every one about another window, is dropped. The
// program owns no selection and accepts no drops.
//
// The window's size and its end are taken from the server's own notices
// only. Any client can send the window a made-up one (send_event set): a
// window manager sends a ConfigureNotify to tell where it moved the frame
// (ICCCM 4.1.5), which the program does not need, and anyone can send a
// DestroyNotify for a window that still exists.
void Handle(const XEvent& event, NativeWindow& window, Requests& requests)
{
    if (event.xany.window != window.id)
        return;
    switch (event.type) {
    case Expose:
        requests.paint = true;
        break;
    case ConfigureNotify:
        if (!event.xconfigure.send_event) {
            window.told = {event.xconfigure.width, event.xconfigure.height};
        }
        break;
    case DestroyNotify:
        if (!event.xdestroywindow.send_event && event.xdestroywindow.window == window.id)
            Fatal(Tr("the window was destroyed by another X client"));
        break;
    case ClientMessage:
        HandleMessage(event.xclient, window.id, requests);
        break;
    default:
        break;
    }
    // A frame the window manager told only once the window was shown.
    if (window.frameToLearn && LearnFrameLate(window, window.manager, *window.frameToLearn, event))
        window.frameToLearn.reset();
}

// Whether the GL can draw into the window at its size; said once when not.
bool Paintable(NativeWindow& window)
{
    RenderingContext& rc = window.rc;
    const bool fits = rc.maxWidth <= 0 || (window.told.width <= rc.maxWidth && window.told.height <= rc.maxHeight);
    if (!fits && !rc.sizeReported) {
        Report(Formatted(
            // Translators: the window's width and height, then the largest
            // the GL draws into, in pixels.
            Tr("the window is %dx%d, larger than the GL can draw into (%dx%d): it will not be painted until it "
               "is made smaller"),
            window.told.width, window.told.height, rc.maxWidth, rc.maxHeight));
        rc.sizeReported = true;
    }
    return fits;
}

// Sleeps until the X server sends something. Events that Xlib read while
// the paint waited for replies are already queued: then there is no sleep.
void WaitForTheServer()
{
    if (XEventsQueued(Connection(), QueuedAfterFlush) > 0)
        return;
    pollfd connection{ConnectionNumber(Connection()), POLLIN, 0};
    while (poll(&connection, 1, -1) < 0 && errno == EINTR) {}
}

}  // namespace

TApplication* Application = &application;

TForm::~TForm() { DestroyNativeWindow(handle_); }

HWND TForm::Handle()
{
    if (!handle_)
        handle_ = CreateNativeWindow(*this);
    return handle_;
}

void TForm::Show()
{
    ShowNativeWindow(*Handle());
    XFlush(Connection());
}

void TApplication::Initialize() { OpenConnection(); }

void TApplication::Run()
{
    if (!MainForm)
        return;
    MainForm->Show();
    NativeWindow& window = *MainForm->Handle();
    for (;;) {
        Requests requests;
        while (XPending(Connection())) {
            XEvent event;
            XNextEvent(Connection(), &event);
            Handle(event, window, requests);
        }
        if (requests.close)
            break;
        if (requests.paint && MainForm->OnPaint && Paintable(window))
            MainForm->OnPaint(MainForm);
        WaitForTheServer();
    }
    // The framework's teardown: the context released, the forms' windows
    // destroyed and the connection closed.
    glXMakeContextCurrent(Connection(), None, None, nullptr);
    forms_.clear();
    MainForm = nullptr;
    CloseConnection();
}
