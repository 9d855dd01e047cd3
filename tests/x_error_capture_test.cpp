// The X11 backend's error captures on a real X server: an error belongs to
// the capture around its request, however late the server reports it, and
// the errors of requests outside it are dropped; one capture at a time.

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "connection.h"
#include "error_names.h"
#include "harness/xserver.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The connection, on a server of the tests' own that lives until exit:
// the backend opens its display once for the life of the process.
Display* Open()
{
    static const XServer server(XServer::Glx::Off);
    static Display* const display = [] {
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("LC_ALL", "C", 1);  // the descriptions in English
        OpenConnection();
        return Connection();
    }();
    return display;
}

// A request that fails: a window that was never made is asked to change.
void FailingRequest(Display* display) { XMapWindow(display, 0x1fffff0UL); }

TEST(XErrorCapture, TakesTheFirstErrorOfItsOwnRequestsOnly)
{
    Display* display = Open();
    XErrorCapture capture;
    EXPECT_EQ(capture.FirstError(), "") << "no request failed yet";
    FailingRequest(display);
    const std::string first = capture.FirstError();
    EXPECT_NE(first.find("BadWindow"), std::string::npos) << first;
    EXPECT_NE(first.find("; request 8.0)"), std::string::npos) << first;  // MapWindow
    XResizeWindow(display, 0x1fffff0UL, 1, 1);
    EXPECT_EQ(capture.FirstError(), first) << "the first error is kept";
}

TEST(XErrorCapture, DropsTheErrorsOfRequestsMadeOutsideEveryCapture)
{
    Display* display = Open();
    FailingRequest(display);  // not yet reported when the capture begins
    XErrorCapture capture;
    EXPECT_EQ(capture.FirstError(), "");
}

// A capture that ended before its request's error came has taken it
// with it: the next capture, there when it comes, does not take it.
TEST(XErrorCapture, TakesNoErrorOfAnEarlierCapturesRequests)
{
    Display* display = Open();
    {
        const XErrorCapture earlier;
        FailingRequest(display);  // not yet reported when the capture ends
    }
    XErrorCapture capture;
    EXPECT_EQ(capture.FirstError(), "");
    FailingRequest(display);
    EXPECT_NE(capture.FirstError(), "") << "its own request's error";
}

// One capture at a time: a second one, which could not tell its errors
// from the first one's, is refused.
TEST(XErrorCapture, IsRefusedInsideAnother)
{
    Display* display = Open();
    XErrorCapture first;
    EXPECT_THROW(const XErrorCapture second, std::logic_error);
    FailingRequest(display);
    EXPECT_NE(first.FirstError(), "") << "the first one still takes its errors";
}

// In English, a core protocol error reads as Xlib itself describes it, the
// request inside the same brackets.
class CoreError : public ::testing::TestWithParam<int> {};

TEST_P(CoreError, IsDescribedAsXlibDescribesIt)
{
    Display* display = Open();
    char text[256] = "";
    XGetErrorText(display, GetParam(), text, sizeof text);
    const std::string xlib = text;
    ASSERT_TRUE(xlib.ends_with(")")) << xlib;
    EXPECT_EQ(DescribedError(xlib, 150, 24), xlib.substr(0, xlib.size() - 1) + "; request 150.24)");
}

INSTANTIATE_TEST_SUITE_P(Codes, CoreError, ::testing::Range(int{BadRequest}, int{BadImplementation} + 1),
    [](const auto& test) { return "Code" + std::to_string(test.param); });

struct NamedErrorCase {
    const char* name;
    const char* xlibText;
    const char* described;
};

// GLX's errors, which Xlib only names, get a description; an error the
// program does not know keeps its name and nothing of Xlib's English. The
// request is in the same brackets.
class NamedError : public ::testing::TestWithParam<NamedErrorCase> {};

TEST_P(NamedError, IsDescribedByNameAndKnownDescription)
{
    EXPECT_EQ(DescribedError(GetParam().xlibText, 150, 24), GetParam().described);
}

INSTANTIATE_TEST_SUITE_P(Errors, NamedError,
    ::testing::Values(
        NamedErrorCase{"GlxContext", "GLXBadContext", "GLXBadContext (invalid GLX context; request 150.24)"},
        NamedErrorCase{"GlxConfiguration", "GLXBadFBConfig",
            "GLXBadFBConfig (invalid GLX framebuffer configuration; request 150.24)"},
        NamedErrorCase{
            "GlxProfile", "GLXBadProfileARB", "GLXBadProfileARB (unsupported OpenGL profile; request 150.24)"},
        NamedErrorCase{"OtherExtension", "RenderBadPicture", "RenderBadPicture (request 150.24)"},
        NamedErrorCase{"UnknownWithProse", "BadThing (some English prose)", "BadThing (request 150.24)"},
        NamedErrorCase{"UnknownNumber", "200", "200 (request 150.24)"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
