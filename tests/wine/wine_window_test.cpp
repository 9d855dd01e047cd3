// The Windows program under Wine, on Xvfb under openbox: its caption and
// outer frame at the display's DPI, its picture, repaints, how it ends, that
// it sleeps, its icon and window class, and what it does without OpenGL.
// Wine draws the frame itself (Decorated=N in the tests' prefix), so the X
// window is the outer frame and the client area is a child window of Wine's.
// What only Windows knows of the program (its class, the system's colours
// and metrics, its message boxes) the tests' own probe reads from inside
// the same prefix.

#include "harness/eventually.h"
#include "harness/wine.h"
#include "locales.h"
#include "program_window.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

std::string FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The Windows build's executable under test, and the probe built with it,
// as CTest names them.
std::string WindowsProgram() { return FromEnvironment("WINDOWS_PROGRAM"); }
std::string WindowsProbe() { return FromEnvironment("WINDOWS_PROBE"); }
// The tests' opengl32.dll that paints with GDI, built with them; the same,
// which also keeps the program from making its window.
std::string PaintingGl() { return FromEnvironment("WINDOWS_PAINTING_GL"); }
std::string RefusingGl() { return FromEnvironment("WINDOWS_REFUSING_GL"); }

// A path as a Windows program takes it: Wine's drive Z: is the root.
std::string WindowsPath(const std::string& path) { return "Z:" + path; }

// One prefix per DPI and language for the whole run: making one takes
// seconds. Each test waits for its server to end before the next starts.
std::map<std::pair<int, std::string>, std::unique_ptr<WinePrefix>> prefixes;
// The locales of the prefixes in other languages than English, compiled
// for the run: the machine (and Wine's root) need not have them.
std::unique_ptr<CompiledLocales> locales;

// The prefix at that DPI, in English, or in the language of that UTF-8
// locale.
WinePrefix& PrefixAt(int dpi, const std::string& locale = "")
{
    auto& prefix = prefixes[{dpi, locale}];
    if (prefix)
        return *prefix;
    Process::Environment environment;
    if (!locale.empty()) {
        if (!locales)
            locales = std::make_unique<CompiledLocales>();
        if (const auto compiled = locales->Compile(locale, "UTF-8"); !compiled)
            throw std::runtime_error(compiled.message());
        environment = {{"WINE_LOCALE", locale}, {"LOCPATH", locales->Folder()}};
    }
    prefix = std::make_unique<WinePrefix>(dpi, environment);
    return *prefix;
}

class PrefixEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        prefixes.clear();
        locales.reset();
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrefixEnvironment);

// The probe's "name=value" lines; a name that comes more than once keeps
// every value, in order.
using Facts = std::multimap<std::string, std::string>;

Facts ParseFacts(const std::string& text)
{
    Facts facts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Wine's console writes Windows' line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto equals = line.find('='); equals != std::string::npos)
            facts.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return facts;
}

std::string Fact(const Facts& facts, const std::string& name)
{
    const auto found = facts.find(name);
    return found == facts.end() ? "" : found->second;
}

// "R,G,B" as the probe writes a colour.
Rgb ParseRgb(const std::string& text)
{
    unsigned r = 0, g = 0, b = 0;
    char comma = 0;
    std::istringstream(text) >> r >> comma >> g >> comma >> b;
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// "X,Y,WIDTH,HEIGHT" as the probe writes an area.
Rect ParseRect(const std::string& text)
{
    Rect area{};
    char comma = 0;
    std::istringstream(text) >> area.x >> comma >> area.y >> comma >> area.width >> comma >> area.height;
    return area;
}

bool Inside(const Rect& area, int x, int y)
{
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// "WIDTHxHEIGHT" as the probe writes a size; the width.
int ParseSide(const std::string& text) { return std::atoi(text.c_str()); }

// A program under Wine on a server and window manager of its own, and the
// probe beside it.
class WineProgram : protected ProgramOnAServer {
protected:
    // How the program is started: in the prefix for that DPI, on a server
    // with or without GLX, that executable, with Wine's own DLLs overridden
    // as WINEDLLOVERRIDES says. Wine makes the client area a window of its
    // own for the system's GL only.
    struct Launch {
        int dpi = 96;
        XServer::Glx glx = XServer::Glx::On;
        std::string executable = WindowsProgram();
        std::string dllOverrides;
        bool clientWindow = true;
        // The prefix's language: "" for English, or a UTF-8 locale.
        std::string locale;
        // How many times the program runs on the display before, each run
        // until its window is closed, its message box (if any) dismissed.
        int runsBefore = 0;
        // Whether the probe listens, from before the program starts, for
        // what it sends the debugger.
        bool listen = false;
    };

    // Starts the server, openbox and the program, and waits for the
    // program's window and, where there is one, Wine's client window in it.
    // The screen is a laptop's, large enough for the window at 150 %.
    void Start(const Launch& launch)
    {
        ASSERT_NE(WindowsProgram(), "") << "WINDOWS_PROGRAM names no executable";
        ASSERT_NE(WindowsProbe(), "") << "WINDOWS_PROBE names no probe";
        prefix = &PrefixAt(launch.dpi, launch.locale);
        server = std::make_unique<XServer>(launch.glx, XServer::Size{1920, 1080});
        windowManager = std::make_unique<WindowManager>(*server);
        x = std::make_unique<XConnection>(server->Name());
        Process::Environment environment = prefix->Environment(server->Name());
        // Added to the tests' own overrides (harness/wine_tool.sh).
        if (!launch.dllOverrides.empty())
            environment["WINEDLLOVERRIDES"] = launch.dllOverrides;
        for (int run = 0; run < launch.runsBefore; ++run)
            ASSERT_NO_FATAL_FAILURE(RunToTheEnd(launch.executable, environment, launch.glx == XServer::Glx::Off));
        if (launch.listen) {
            ASSERT_NO_FATAL_FAILURE(Listen());
        }
        program = std::make_unique<Process>(WinePrefix::Command({"wine", launch.executable}), environment);
        // Wine can take long to start a program on a loaded machine; by the
        // time its window is found, the message box of a program without GL
        // may stand beside it.
        ASSERT_NE(window = x->WaitForWindowOf(program->Pid(), 60s, caption), noWindow)
            << "the program showed no window; stderr: " << program->Stderr();
        if (!launch.clientWindow)
            return;
        ASSERT_TRUE(
            Eventually([&] { return (client = FindClientWindow(server->Name(), window)).window != noWindow; }, 10s))
            << "Wine made no client window";
    }

    // Has the probe listen for what processes send the debugger, and waits
    // until it does.
    void Listen()
    {
        listener = std::make_unique<Process>(
            WinePrefix::Command({"wine", WindowsProbe(), "listen"}), prefix->Environment(server->Name()));
        ASSERT_TRUE(Eventually([&] { return Fact(ParseFacts(listener->Stdout()), "listening") == "1"; }, 60s))
            << "the probe does not listen; stderr: " << listener->Stderr();
    }

    // Runs the program on the display until its window is shown, dismisses
    // its message box where it shows one (without GL), closes the window and
    // waits for the end.
    void RunToTheEnd(const std::string& executable, const Process::Environment& environment, bool withBox)
    {
        Process run(WinePrefix::Command({"wine", executable}), environment);
        const Window shown = x->WaitForWindowOf(run.Pid(), 60s, caption);
        ASSERT_NE(shown, noWindow) << "an earlier run showed no window; stderr: " << run.Stderr();
        if (withBox) {
            ASSERT_TRUE(Eventually([&] { return Fact(ProbeWindow(), "box.visible") == "1"; }, 30s))
                << "an earlier run showed no message box";
            Probe({"dismiss", "TForm"});
            // Wine drops the window manager's close of a window that is
            // disabled, as the form is while its box is open: the box gone
            // first.
            ASSERT_TRUE(Eventually([&] { return Fact(ProbeWindow(), "boxes") == "0"; }, 30s))
                << "an earlier run's message box stayed";
        }
        x->CloseThroughWindowManager(shown);
        const auto status = run.Wait(20s);
        ASSERT_TRUE(status) << "an earlier run still runs 20 s after its close";
    }

    // Starts as Start does, then waits for the program's first frame.
    void StartAndWaitForAFrame(int dpi)
    {
        Launch launch;
        launch.dpi = dpi;
        ASSERT_NO_FATAL_FAILURE(Start(launch));
        ASSERT_TRUE(WaitForAFrame(*x, client.window, first));
    }

    // Stops the program if it still runs, then waits for the prefix's server.
    void Stop()
    {
        if (program) {
            program->Stop();
        }
        if (listener) {
            listener->Stop();
        }
        if (prefix) {
            EXPECT_TRUE(prefix->WaitForServer(30s)) << "the Wine server did not end after the program";
        }
    }

    // Stops as Stop does, and expects the program to have said nothing.
    void StopSilent()
    {
        if (program) {
            EXPECT_EQ(program->Stderr(), "");
        }
        Stop();
    }

    // Runs the probe with those arguments in the program's prefix, on its
    // display; what it printed.
    std::string ProbeOutput(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{"wine", WindowsProbe()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Process probe(WinePrefix::Command(argv), prefix->Environment(server ? server->Name() : ""));
        const auto status = probe.Wait(30s);
        if (!status) {
            probe.Kill();
            ADD_FAILURE() << "the probe did not finish";
            return {};
        }
        EXPECT_EQ(DescribeStatus(*status), "exit 0") << "probe " << arguments[0] << ": " << probe.Stderr();
        return probe.Stdout();
    }

    Facts Probe(const std::vector<std::string>& arguments) { return ParseFacts(ProbeOutput(arguments)); }

    // The program's icon at that size, as the system loads it from the
    // executable: the probe prints "pixels=WIDTHxHEIGHT", then the ARGB
    // words a row a line.
    ArgbImage ProbeIcon(int side)
    {
        std::istringstream text(ProbeOutput({"icon", WindowsPath(WindowsProgram()), std::to_string(side)}));
        std::string header;
        std::getline(text, header);
        if (!header.empty() && header.back() == '\r')
            header.pop_back();
        if (header != "pixels=" + std::to_string(side) + "x" + std::to_string(side))
            return {};
        ArgbImage icon{side, side, {}};
        for (std::uint32_t word = 0; text >> std::hex >> word;)
            icon.pixels.push_back(word);
        return icon;
    }

    // What the probe reads of the program's window: its class's style, the
    // system's colours and icon sizes, and the window's message boxes.
    Facts ProbeWindow() { return Probe({"window", "TForm"}); }

    Image Capture() { return x->Capture(client.window); }

    // What the program sent the debugger, one "debug=TEXT" line each.
    std::vector<std::string> DebugStrings() const
    {
        std::vector<std::string> strings;
        const Facts facts = ParseFacts(listener ? listener->Stdout() : "");
        for (auto [fact, end] = facts.equal_range("debug"); fact != end; ++fact)
            strings.push_back(fact->second);
        return strings;
    }

    WinePrefix* prefix = nullptr;
    // Wine's child window that holds the client area.
    WineClientWindow client;
    // The probe listening for the debugger's strings, where it listens.
    std::unique_ptr<Process> listener;
};

// The program at the DPI of the prefix's display, once it has shown its
// first frame.
class WineWindowAt : public ::testing::TestWithParam<int>, protected WineProgram {
protected:
    void SetUp() override { StartAndWaitForAFrame(GetParam()); }
    void TearDown() override { StopSilent(); }
};

std::string DpiName(const ::testing::TestParamInfo<int>& info) { return "Dpi" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Display, WineWindowAt, ::testing::Values(96, 144), DpiName);

// The designed form stands at (425, 140), 555 x 555, in pixels at 96 dpi; a
// DPI-aware program scales each as MulDiv does.
const std::map<int, Rect> outerFrameAt = {
    {96, {425, 140, 555, 555}},
    {144, {638, 210, 833, 833}},
};

TEST_P(WineWindowAt, StandsWhereItWasDesignedScaledToTheDisplay)
{
    EXPECT_EQ(x->ClientArea(window), outerFrameAt.at(GetParam()));
    // The client area lies inside it, framed on every side, with the caption
    // bar above; the viewport is the client area.
    const Rect outer = outerFrameAt.at(GetParam());
    EXPECT_GT(client.area.x, 0);
    EXPECT_GT(client.area.y, client.area.x) << "no caption bar above the client area";
    EXPECT_LT(client.area.x + client.area.width, outer.width);
    EXPECT_LT(client.area.y + client.area.height, outer.height);
    EXPECT_EQ(Fact(ProbeWindow(), "dpi"), std::to_string(GetParam())) << "the prefix is not at that DPI";
}

TEST_P(WineWindowAt, FirstFrameShowsTheConstructionAtTheClientAreasSize)
{
    EXPECT_EQ(first.width, client.area.width);
    EXPECT_EQ(first.height, client.area.height);
    for (const ScenePoint& point : scenePoints)
        EXPECT_TRUE(ProbeScenePoint(first, point)) << point;
}

// The window's icons, as Wine hands them to the window manager, are the
// class's: the program's own, at the system's large and small icon sizes
// for that DPI, pixel for pixel as Windows loads them from the executable.
TEST_P(WineWindowAt, ShowsTheProgramsOwnIconAtTheSystemsSizes)
{
    const Facts facts = ProbeWindow();
    const int large = ParseSide(Fact(facts, "icon-size")), small = ParseSide(Fact(facts, "small-icon-size"));
    ASSERT_GT(large, small);
    std::vector<ArgbImage> icons;
    ASSERT_TRUE(Eventually([&] { return (icons = x->Icons(window)).size() >= 2; }, 10s))
        << icons.size() << " icons in _NET_WM_ICON";
    ASSERT_EQ(icons.size(), 2u);
    for (const int side : {large, small}) {
        SCOPED_TRACE("the " + std::to_string(side) + " x " + std::to_string(side) + " icon");
        const auto shown = std::ranges::find_if(
            icons, [&](const ArgbImage& icon) { return icon.width == side && icon.height == side; });
        ASSERT_NE(shown, icons.end()) << "no icon of that size";
        const ArgbImage resource = ProbeIcon(side);
        ASSERT_EQ(resource.pixels.size(), static_cast<std::size_t>(side * side)) << "the probe read no icon";
        EXPECT_EQ(*shown, resource) << "the window's icon is not the executable's";
    }
}

// The program at 96 dpi, once it has shown its first frame.
class WineWindow : public ::testing::Test, protected WineProgram {
protected:
    void SetUp() override { StartAndWaitForAFrame(96); }
    void TearDown() override { StopSilent(); }

    ::testing::AssertionResult ShowsTheFirstFrameAgain() { return ShowsTheFrameAgain(*x, client.window, first); }
};

TEST_F(WineWindow, HasItsCaption)
{
    EXPECT_EQ(x->Utf8Property(window, "_NET_WM_NAME"), caption);
    EXPECT_EQ(x->WmName(window), caption);
}

TEST_F(WineWindow, RepaintsTheSamePictureAfterAnExpose)
{
    // A repaint of the program's own (a late configure from the window
    // manager) can cover the scribble before it is seen: scribble again.
    ASSERT_TRUE(Eventually(
        [&] {
            x->Scribble(client.window);
            return Capture() != first;
        },
        10s))
        << "the scribble did not reach the client area";
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

TEST_F(WineWindow, RepaintsTheSamePictureAfterIconifyAndRestore)
{
    x->Iconify(window);
    ASSERT_TRUE(Eventually([&] { return x->WmState(window) == 3 && !x->Viewable(window); }, 10s))
        << "openbox did not iconify the window";
    x->Map(window);
    EXPECT_TRUE(ShowsTheFirstFrameAgain());
}

TEST_F(WineWindow, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    x->CloseThroughWindowManager(window);
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << "still running 20 s after the close";
    EXPECT_EQ(DescribeStatus(*status), "exit 0");
}

// The frame Wine draws takes Wine's own fonts: Marlett for the caption
// buttons, Tahoma for the caption. The prefix holds them where Wine reads
// them, so the buttons are not drawn as the letters of another font.
TEST(WinePrefixFonts, HoldWinesFontsForTheFrame)
{
    for (const char* font : {"marlett.ttf", "tahoma.ttf", "tahomabd.ttf"}) {
        const std::filesystem::path path = std::filesystem::path(PrefixAt(96).Path()) / "drive_c/windows/Fonts" / font;
        EXPECT_TRUE(std::filesystem::is_regular_file(path) && std::filesystem::file_size(path) > 0) << path;
    }
}

TEST_F(WineWindow, SleepsWhileNothingHappens) { EXPECT_TRUE(SleepsWhileNothingHappens(program->Pid())); }

// The GL keeps the window's device context for the whole run: the class
// gives each window one of its own.
TEST_F(WineWindow, ClassGivesTheWindowADeviceContextOfItsOwn)
{
    const unsigned long style = std::stoul(Fact(ProbeWindow(), "class.style"), nullptr, 16);
    constexpr unsigned long ownDc = 0x20;
    EXPECT_EQ(style & ownDc, ownDc) << "class style " << std::hex << style;
}

// With a context there is nothing to tell the user.
TEST_F(WineWindow, ShowsNoMessageBox) { EXPECT_EQ(Fact(ProbeWindow(), "boxes"), "0"); }

// The program on the tests' GL that paints with GDI, in a directory of its
// own with that GL beside it, where Wine loads it in its own GL's place.
// Wine then draws the client area into the outer frame's X window, as
// Windows draws any window, erasing included; the GL says on stderr what
// the window showed as each frame began.
class WineWindowOnAPaintingGl : public ::testing::Test, protected WineProgram {
protected:
    void SetUp() override
    {
        ASSERT_NE(PaintingGl(), "") << "WINDOWS_PAINTING_GL names no GL";
        char pattern[] = "/tmp/koch-snowflake-painting-gl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        const std::filesystem::path executable = directory / std::filesystem::path(WindowsProgram()).filename();
        std::filesystem::copy_file(WindowsProgram(), executable);
        std::filesystem::copy_file(PaintingGl(), directory / "opengl32.dll");
        Launch launch;
        launch.executable = executable.string();
        launch.dllOverrides = "opengl32=n";
        launch.clientWindow = false;
        ASSERT_NO_FATAL_FAILURE(Start(launch));
        face = ParseRgb(Fact(ProbeWindow(), "button-face"));
    }

    void TearDown() override
    {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    // What each frame so far started on, as the GL told it; waits for at
    // least that many frames.
    std::vector<Rgb> FramesStartedOn(std::size_t count)
    {
        std::vector<Rgb> colours;
        Eventually(
            [&] {
                colours.clear();
                std::istringstream lines(program->Stderr());
                for (std::string line; std::getline(lines, line);) {
                    const std::string start =
                        std::string("frame ").append(std::to_string(colours.size() + 1)).append(" starts on ");
                    if (line.starts_with(start))
                        colours.push_back(ParseRgb(line.substr(start.size())));
                }
                return colours.size() >= count;
            },
            10s);
        return colours;
    }

    std::filesystem::path directory;
    Rgb face{};
};

// The class's brush, the form's colour, fills the window before the first
// frame; after it nothing erases the window between one frame and the
// next, whether a resize uncovers new parts of it or all of it is marked
// for erasing.
TEST_F(WineWindowOnAPaintingGl, ErasesToTheFormsColourOnlyBeforeTheFirstFrame)
{
    ASSERT_EQ(FramesStartedOn(1).size(), 1u) << "no frame; stderr: " << program->Stderr();
    x->Resize(window, 640, 640);
    ASSERT_EQ(FramesStartedOn(2).size(), 2u) << "no frame after the resize; stderr: " << program->Stderr();
    Probe({"redraw", "TForm"});
    const std::vector<Rgb> frames = FramesStartedOn(3);
    ASSERT_EQ(frames.size(), 3u) << "no frame after the redraw; stderr: " << program->Stderr();
    EXPECT_EQ(frames[0], face) << "the first frame did not start on the button face";
    EXPECT_NE(frames[1], face) << "the resize erased the window to its background before the frame";
    EXPECT_NE(frames[2], face) << "the redraw erased the window to its background before the frame";
    EXPECT_EQ(frames[2], yellow) << "the redraw's frame did not start on the frame before it";
}

// The language of a prefix, and how the program's message box reads in it.
struct LanguageCase {
    const char* name;
    const char* locale;  // "" for English
    const char* caption;
    const char* text;  // the box's text
    // How many times the program ran on the display before.
    int runsBefore = 0;
    // The executable's file name, where it is copied under another name
    // into a folder of its own; nullptr for the build's.
    const char* fileName = nullptr;
};

// A row prints as its name in GoogleTest's messages.
void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.name; }

// The program on a server without GLX: Wine's GL has nothing to draw with.
// Once the window is shown it says so, in a message box, in the user's
// language.
class WineWindowWithoutGl : public ::testing::TestWithParam<LanguageCase>, protected WineProgram {
protected:
    void SetUp() override
    {
        Launch launch;
        launch.glx = XServer::Glx::Off;
        launch.clientWindow = false;
        launch.locale = GetParam().locale;
        launch.runsBefore = GetParam().runsBefore;
        launch.listen = true;
        if (GetParam().fileName) {
            char pattern[] = "/tmp/koch-snowflake-named-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            directory = pattern;
            launch.executable = (directory / GetParam().fileName).string();
            std::filesystem::copy_file(WindowsProgram(), launch.executable);
        }
        ASSERT_NO_FATAL_FAILURE(Start(launch));
        // A box being made is seen before it is shown, with its text.
        ASSERT_TRUE(Eventually(
            [&] {
                facts = ProbeWindow();
                return Fact(facts, "box.visible") == "1" && !Fact(facts, "box").empty();
            },
            30s))
            << "no message box shown; stderr: " << program->Stderr();
        face = ParseRgb(Fact(facts, "button-face"));
        // Without GL Wine draws the client area into the outer frame's X
        // window: it has no window of its own.
        clientArea = ParseRect(Fact(facts, "client"));
        box = ParseRect(Fact(facts, "box.area"));
        ASSERT_GT(clientArea.width * clientArea.height, 0) << "no client area: " << Fact(facts, "client");
    }

    // The client area, within the frame's window Wine draws it in.
    Image CaptureClientArea() { return x->Capture(window, clientArea); }

    // Paints the client area white, over whatever the program drew.
    void Scribble() { x->Scribble(window, clientArea); }

    void TearDown() override
    {
        Stop();
        if (!directory.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        }
    }

    // Whether the client area shows the form's colour, the system's button
    // face, within a few seconds: all of it, or what the message box leaves
    // uncovered while it is open (what the box covers, X does not keep).
    ::testing::AssertionResult ShowsTheFormsColour()
    {
        Image image;
        Rgb other{};
        int otherX = -1, otherY = -1;
        const auto uniform = [&] {
            const Rect cover = BoxCover();
            image = CaptureClientArea();
            for (int row = 0; row < image.height; ++row)
                for (int column = 0; column < image.width; ++column)
                    if (image.At(column, row) != face && !Inside(box, column, row) && !Inside(cover, column, row)) {
                        other = image.At(otherX = column, otherY = row);
                        return false;
                    }
            return image.width > 0;
        };
        if (Eventually(uniform, 10s))
            return ::testing::AssertionSuccess();
        if (otherX < 0)
            return ::testing::AssertionFailure() << "nothing captured";
        return ::testing::AssertionFailure()
            << "(" << otherX << ", " << otherY << ") shows " << other << ", not the button face " << face;
    }

    // What the message box covers of the client area as X shows it now, its
    // window manager's frame included: the window manager may place it
    // after the probe has seen it. Nothing once it has gone.
    Rect BoxCover()
    {
        const Window boxWindow = x->FindWindowOf(program->Pid(), true, Fact(facts, "box.title"));
        if (boxWindow == noWindow)
            return {};
        const Rect outer = x->OuterArea(x->TopLevelOf(boxWindow));
        const Rect at = x->ClientArea(window);
        return {outer.x - at.x - clientArea.x, outer.y - at.y - clientArea.y, outer.width, outer.height};
    }

    // Presses OK in the message box and waits for it to go.
    ::testing::AssertionResult Dismiss()
    {
        Probe({"dismiss", "TForm"});
        if (Eventually([&] { return Fact(ProbeWindow(), "boxes") == "0"; }, 10s)) {
            box = {};
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the message box stayed";
    }

    Facts facts;
    Rgb face{};
    // The client area in the outer frame, and the message box's area in it.
    Rect clientArea{}, box{};
    // The folder of the executable's copy, where it is copied.
    std::filesystem::path directory;
};

TEST_P(WineWindowWithoutGl, OpensInTheFormsColourAndSaysWhyOnce)
{
    EXPECT_TRUE(ShowsTheFormsColour());
    EXPECT_EQ(Fact(facts, "boxes"), "1");
    EXPECT_EQ(Fact(facts, "box.title"), GetParam().caption);
    const std::string text = Fact(facts, "box");
    // Wine without GLX offers no pixel format at all.
    EXPECT_EQ(text, GetParam().text);
    // Only OK to press.
    EXPECT_EQ(Fact(facts, "box.buttons"), "1");
    // The same line on stderr, once, after the program's name, whatever
    // the case of the executable's ".exe"; and to the debugger.
    const std::string line = "koch-snowflake: " + text;
    EXPECT_TRUE(Eventually([&] { return program->Stderr() == line + "\n"; }, 10s)) << program->Stderr();
    const std::vector<std::string> sent{line + "\\n"};
    EXPECT_TRUE(Eventually([&] { return DebugStrings() == sent; }, 10s))
        << "sent the debugger: " << ::testing::PrintToString(DebugStrings());
}

// A warning, as the system shows one: its icon, in front of every window.
TEST_P(WineWindowWithoutGl, ShowsAWarningInFront)
{
    Facts icons;
    const auto showsTheWarning = [&] { return Fact(icons = Probe({"icons", "TForm"}), "box.icon") == "warning"; };
    EXPECT_TRUE(Eventually(showsTheWarning, 10s)) << "the box shows the icon " << Fact(icons, "box.icon");
    EXPECT_TRUE(Eventually([&] { return Fact(facts = ProbeWindow(), "box.foreground") == "1"; }, 10s))
        << "the box is not the foreground window";
}

// What X shows: the box's own X window mapped and viewable, and above the
// program's window, so that the part of it over the client area shows the
// box's caption, icon and text, not the form's colour.
TEST_P(WineWindowWithoutGl, ShowsTheBoxOnTheScreenAboveTheWindow)
{
    const Window boxWindow = x->WaitForWindowOf(program->Pid(), 10s, Fact(facts, "box.title"));
    ASSERT_NE(boxWindow, noWindow) << "X shows no viewable window for the box";
    EXPECT_TRUE(x->Viewable(boxWindow));
    const Rect at = x->ClientArea(window);
    const Rect inside{at.x + clientArea.x, at.y + clientArea.y, clientArea.width, clientArea.height};
    Rect over{};
    const auto showsTheBox = [&] {
        const Rect outer = x->OuterArea(x->TopLevelOf(boxWindow));
        const int left = std::max(outer.x, inside.x), top = std::max(outer.y, inside.y);
        const int right = std::min(outer.x + outer.width, inside.x + inside.width);
        const int bottom = std::min(outer.y + outer.height, inside.y + inside.height);
        over = {left, top, right - left, bottom - top};
        if (over.width <= 0 || over.height <= 0)
            return false;
        const Image image = x->CaptureScreen(over);
        return std::ranges::any_of(image.pixels, [&](Rgb pixel) { return pixel != face; });
    };
    EXPECT_TRUE(Eventually(showsTheBox, 10s))
        << "the screen shows only the form's colour where the box stands over the client area, " << over;
}

TEST_P(WineWindowWithoutGl, AnswersItsPaintsWithTheBoxOpenAndAfter)
{
    ASSERT_TRUE(ShowsTheFormsColour());
    Scribble();
    ASSERT_NE(CaptureClientArea().pixels.front(), face) << "the scribble did not reach the client area";
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFormsColour()) << "with the message box open";
    ASSERT_TRUE(Dismiss());
    Scribble();
    x->RequestRepaint(window);
    EXPECT_TRUE(ShowsTheFormsColour()) << "after the message box";
    EXPECT_EQ(Fact(ProbeWindow(), "boxes"), "0") << "told twice";
    EXPECT_EQ(LineCount(program->Stderr()), 1) << program->Stderr();
}

TEST_P(WineWindowWithoutGl, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    ASSERT_TRUE(Dismiss());
    x->CloseThroughWindowManager(window);
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << "still running 20 s after the close";
    EXPECT_EQ(DescribeStatus(*status), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Languages, WineWindowWithoutGl,
    ::testing::Values(LanguageCase{"English", "", "Koch snowflake",
                          "Drawing is unavailable: there is no OpenGL context for the window (the system offers no "
                          "pixel format for windows)."},
        LanguageCase{"Russian", "ru_RU.UTF-8", "Снежинка Коха",
            "Рисование недоступно: для окна нет контекста OpenGL (система не предлагает ни одного формата пикселей "
            "для окон)."},
        // On a display where Wine has shown the program's window before.
        LanguageCase{"EnglishAfterEarlierRuns", "", "Koch snowflake",
            "Drawing is unavailable: there is no OpenGL context for the window (the system offers no pixel format "
            "for windows).",
            2},
        // Copied under a name whose ".EXE" is in capitals.
        LanguageCase{"EnglishAsCapitalExe", "", "Koch snowflake",
            "Drawing is unavailable: there is no OpenGL context for the window (the system offers no pixel format "
            "for windows).",
            0, "koch-snowflake.EXE"}),
    [](const auto& test) { return std::string(test.param.name); });

// What the program is kept from making, by the tests' GL as it loads, and
// the error it then tells.
struct RefusalCase {
    const char* name;
    const char* refused;  // REFUSE_FORMS
    const char* text;     // the box's text
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

// The program kept from making its window: it cannot go on, and says why in
// an error box of its own, then ends with status 1 once the box is closed.
class WineProgramRefused : public ::testing::TestWithParam<RefusalCase>, protected WineProgram {
protected:
    void SetUp() override
    {
        ASSERT_NE(RefusingGl(), "") << "WINDOWS_REFUSING_GL names no GL";
        char pattern[] = "/tmp/koch-snowflake-refused-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        const std::filesystem::path executable = directory / std::filesystem::path(WindowsProgram()).filename();
        std::filesystem::copy_file(WindowsProgram(), executable);
        std::filesystem::copy_file(RefusingGl(), directory / "opengl32.dll");
        prefix = &PrefixAt(96);
        server = std::make_unique<XServer>(XServer::Glx::On, XServer::Size{1920, 1080});
        windowManager = std::make_unique<WindowManager>(*server);
        ASSERT_NO_FATAL_FAILURE(Listen());
        Process::Environment environment = prefix->Environment(server->Name());
        environment["WINEDLLOVERRIDES"] = "opengl32=n";
        environment["REFUSE_FORMS"] = GetParam().refused;
        program = std::make_unique<Process>(WinePrefix::Command({"wine", executable.string()}), environment);
        ASSERT_TRUE(Eventually(
            [&] {
                facts = Probe({"boxes"});
                return Fact(facts, "box.visible") == "1" && !Fact(facts, "box").empty();
            },
            60s))
            << "no message box shown; stderr: " << program->Stderr();
    }

    void TearDown() override
    {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::filesystem::path directory;
    Facts facts;
};

TEST_P(WineProgramRefused, SaysWhyInAnErrorBoxThenEndsWithStatusOne)
{
    EXPECT_EQ(Fact(facts, "boxes"), "1");
    EXPECT_EQ(Fact(facts, "box.title"), "Koch snowflake");
    EXPECT_EQ(Fact(facts, "box"), GetParam().text);
    EXPECT_EQ(Fact(facts, "box.buttons"), "1") << "not OK alone";
    Facts icons;
    EXPECT_TRUE(Eventually([&] { return Fact(icons = Probe({"icons"}), "box.icon") == "error"; }, 10s))
        << "the box shows the icon " << Fact(icons, "box.icon");
    EXPECT_TRUE(Eventually([&] { return Fact(facts = Probe({"boxes"}), "box.foreground") == "1"; }, 10s))
        << "the box is not the foreground window";
    const std::string line = std::string("koch-snowflake: ") + GetParam().text;
    EXPECT_TRUE(Eventually([&] { return program->Stderr() == line + "\n"; }, 10s)) << program->Stderr();
    const std::vector<std::string> sent{line + "\\n"};
    EXPECT_TRUE(Eventually([&] { return DebugStrings() == sent; }, 10s))
        << "sent the debugger: " << ::testing::PrintToString(DebugStrings());
    // It waits for the box to be closed, then ends.
    EXPECT_FALSE(program->Wait(0s)) << "ended with the box open";
    Probe({"dismiss"});
    const auto status = program->Wait(20s);
    ASSERT_TRUE(status) << "still running 20 s after the box was closed";
    EXPECT_EQ(DescribeStatus(*status), "exit 1");
}

INSTANTIATE_TEST_SUITE_P(Refusals, WineProgramRefused,
    ::testing::Values(RefusalCase{"ClassNameTaken", "class", "Cannot register the window class (error code 1410)."},
        RefusalCase{"WindowRefused", "window", "Cannot create the window (error code 5)."}),
    [](const auto& test) { return std::string(test.param.name); });

// The executable's resources, as Windows reads them from the file.
class WineExecutable : public ::testing::Test, protected WineProgram {
protected:
    void SetUp() override
    {
        ASSERT_NE(WindowsProgram(), "") << "WINDOWS_PROGRAM names no executable";
        prefix = &PrefixAt(96);
        output = ProbeOutput({"resources", WindowsPath(WindowsProgram())});
        facts = ParseFacts(output.substr(0, output.find("manifest:")));
    }

    void TearDown() override { Stop(); }

    // The manifest: all the probe printed after its "manifest:" line.
    std::string Manifest() const
    {
        const auto at = output.find("manifest:");
        const auto text = at == std::string::npos ? at : output.find('\n', at);
        return text == std::string::npos ? "" : output.substr(text + 1);
    }

    std::string output;
    Facts facts;
};

TEST_F(WineExecutable, HasTheProgramsIconAtEachSizeTheShellAsksFor)
{
    std::vector<std::string> shown, expected;
    for (auto [entry, end] = facts.equal_range("icon"); entry != end; ++entry)
        shown.push_back(entry->second);
    std::istringstream sizes(ICON_SIZES);
    for (std::string size; std::getline(sizes, size, ',');) {
        expected.push_back(size);
        expected.back().append("x").append(size).append(size == "256" ? " 32 png" : " 32 bmp");
    }
    EXPECT_EQ(shown, expected) << "WIDTHxHEIGHT BITS FORMAT of each image of the first icon group";
}

TEST_F(WineExecutable, HasTheProjectsVersionInEnglishAndRussian)
{
    EXPECT_EQ(Fact(facts, "fixed.FileVersion"), PROJECT_VERSION ".0");
    EXPECT_EQ(Fact(facts, "fixed.ProductVersion"), PROJECT_VERSION ".0");
    EXPECT_EQ(Fact(facts, "fixed.FileType"), "1") << "not an application";
    // The licence's holder, as the licence names it.
    std::ifstream licence(LICENSE_PATH);
    std::string copyright;
    while (std::getline(licence, copyright) && !copyright.starts_with("Copyright ")) {}
    ASSERT_NE(copyright, "") << "no copyright line in " << LICENSE_PATH;
    // Each language's block, by its language identifier.
    for (const auto& [language, name] : {std::pair{"0409", "Koch snowflake"}, std::pair{"0419", "Снежинка Коха"}}) {
        const std::string block = std::string("version.") + language + ".";
        EXPECT_EQ(Fact(facts, block + "FileVersion"), PROJECT_VERSION) << language;
        EXPECT_EQ(Fact(facts, block + "ProductVersion"), PROJECT_VERSION) << language;
        EXPECT_EQ(Fact(facts, block + "FileDescription"), name) << language;
        EXPECT_EQ(Fact(facts, block + "ProductName"), name) << language;
        EXPECT_NE(Fact(facts, block + "CompanyName"), "") << language;
        EXPECT_EQ(Fact(facts, block + "OriginalFilename"), "koch-snowflake.exe") << language;
        EXPECT_EQ(Fact(facts, block + "LegalCopyright"), copyright) << language;
    }
}

// The manifest read as Windows reads it: XML, each element in its
// namespace.
class ManifestXml {
public:
    explicit ManifestXml(const std::string& text)
        : document_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "manifest.xml", nullptr, XML_PARSE_NONET))
    {
        if (!document_)
            return;
        context_ = xmlXPathNewContext(document_);
        for (const auto& [prefix, uri] : namespaces)
            xmlXPathRegisterNs(
                context_, reinterpret_cast<const xmlChar*>(prefix), reinterpret_cast<const xmlChar*>(uri));
    }
    ~ManifestXml()
    {
        if (context_)
            xmlXPathFreeContext(context_);
        if (document_)
            xmlFreeDoc(document_);
    }
    ManifestXml(const ManifestXml&) = delete;
    ManifestXml& operator=(const ManifestXml&) = delete;

    bool Parsed() const { return document_ != nullptr; }

    // The XPath expression's value as a string; "" where it finds nothing.
    std::string Text(const std::string& path) const
    {
        xmlXPathObjectPtr value = xmlXPathEvalExpression(
            reinterpret_cast<const xmlChar*>(("normalize-space(" + path + ")").c_str()), context_);
        std::string text;
        if (value && value->type == XPATH_STRING && value->stringval)
            text = reinterpret_cast<const char*>(value->stringval);
        xmlXPathFreeObject(value);
        return text;
    }

private:
    static constexpr std::pair<const char*, const char*> namespaces[] = {{"v1", "urn:schemas-microsoft-com:asm.v1"},
        {"v3", "urn:schemas-microsoft-com:asm.v3"}, {"compatibility", "urn:schemas-microsoft-com:compatibility.v1"},
        {"ws2005", "http://schemas.microsoft.com/SMI/2005/WindowsSettings"},
        {"ws2016", "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}};
    xmlDocPtr document_;
    xmlXPathContextPtr context_ = nullptr;
};

TEST_F(WineExecutable, ManifestAsksForNoElevationAndDeclaresTheSystemsDpi)
{
    const ManifestXml manifest{Manifest()};
    ASSERT_TRUE(manifest.Parsed()) << "not XML: " << Manifest();
    EXPECT_EQ(manifest.Text("/v1:assembly/v3:trustInfo/v3:security/v3:requestedPrivileges/"
                            "v3:requestedExecutionLevel/@level"),
        "asInvoker")
        << Manifest();
    const std::string settings = "/v1:assembly/v3:application/v3:windowsSettings/";
    EXPECT_EQ(manifest.Text(settings + "ws2005:dpiAware"), "true") << Manifest();
    EXPECT_EQ(manifest.Text(settings + "ws2016:dpiAwareness"), "system") << Manifest();
    // Windows 7, 8, 8.1, and 10 and 11.
    for (const char* os : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
             "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
        const std::string id = std::string("{") + os + "}";
        EXPECT_EQ(manifest.Text("/v1:assembly/compatibility:compatibility/compatibility:application/"
                                "compatibility:supportedOS[@Id='" +
                      id + "']/@Id"),
            id)
            << Manifest();
    }
}

}  // namespace
