// Measures the snowflake program beside two floor programs, in one run on
// one X server: Xvfb under openbox, drawn by Mesa's software rasteriser.
// The floor is a bare Xlib and GLX window that draws the program's frame in
// the same GL calls (same-work-window; its first frame is checked to be the
// program's, pixel for pixel); the second, a window on the program's own
// layer whose paint only clears and swaps (floor-window), shows what the
// drawing costs. The programs take turns within each round, each round
// starting with the next of them, and each ratio is taken round by round,
// between runs made side by side: its median over the rounds, and its
// lowest and highest. Then each starts over a link with a 20 ms round trip:
// a second Xvfb under openbox, listening on TCP on the loopback, behind a
// link of the harness's own that holds every byte back 10 ms each way, as a
// remote display over ssh -X would; the time to the first frame, and the
// round trips made before it, are counted. Then the program's first frame
// under each window manager it is tested under, set beside openbox's round
// by round, with the same-work floor's beside it: what the window manager
// costs any window. Then the round trips of the program and the same-work
// floor before the first frame, on a bare server and under each window
// manager, over a link that follows the program, so that each count is the
// program's own whatever the load. Prints the tables with their targets.
// Given another build of the program, measures it in the same rounds too,
// and sets its figures beside this build's.
//
//     bench [ROUNDS] [--against OTHER-KOCH-SNOWFLAKE]

#include "harness/eventually.h"
#include "harness/process.h"
#include "harness/scene.h"
#include "harness/xlink.h"
#include "harness/xserver.h"
#include "harness/xwindow.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int paintsPerFlood = 300;
constexpr auto idling = 5s;
// Idling is measured in the first rounds only: it is 0 or it is not.
constexpr int idleRounds = 5;
constexpr Rgb yellow{255, 255, 0};

// What one run of a program gives.
struct Figures {
    Rect client{};
    double firstFrameMs = 0;
    double cpuPerPaintMs = 0;
    double wallPerPaintMs = 0;
    double idleTicks = 0;
    double peakMiB = 0;
    double remoteFirstFrameMs = 0;
    double remoteRoundTrips = 0;
    // The client area as the first frame left it, where it was asked for.
    Image frame;
};

// One of the figures, picked out of each run's.
using Figure = double Figures::*;

// Each way over the remote link.
constexpr auto linkDelay = 10ms;
// Each way over the link the round trips under each window manager are
// counted on, and in how many rounds: the link follows the program
// (XLink::Follow), so that the count is its own whatever the load.
constexpr auto countingLinkDelay = 5ms;
constexpr int countingRounds = 3;

// A duration in milliseconds.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Polls until the condition holds; gives up with an error naming what was
// awaited.
template <class Condition>
void Await(const char* what, Condition condition, std::chrono::microseconds pause = 1ms)
{
    if (!Eventually(condition, std::chrono::seconds(30), pause))
        throw std::runtime_error(std::string("timed out waiting for ") + what);
}

// The pixels that are yellow once the first frame is up, in either window:
// for the program, a piece of the triangle's bottom edge that no level
// removes (where the edge lies between two rows, the rasteriser lights one
// of them); the floor is yellow all over. As a rectangle in the client area.
Rect Marker(const Rect& client)
{
    const auto pixels = PixelsAt(client.height, {client.width, client.height}, lastingBottomX, lastingBottomY);
    Rect marker{pixels.front().x, pixels.front().y, 1, 1};
    for (const Pixel& p : pixels) {
        marker.x = std::min(marker.x, p.x);
        marker.y = std::min(marker.y, p.y);
    }
    for (const Pixel& p : pixels) {
        marker.width = std::max(marker.width, p.x - marker.x + 1);
        marker.height = std::max(marker.height, p.y - marker.y + 1);
    }
    return marker;
}

// Whether the window shows yellow in that rectangle.
bool ShowsYellowAt(XConnection& x, Window window, const Rect& marker)
{
    const Image image = x.Capture(window, marker);
    return std::count(image.pixels.begin(), image.pixels.end(), yellow) > 0;
}

// Whether the window shows its first frame, at the marker of its client area
// as it is now: a window manager can resize the window after it shows it.
bool ShowsItsFirstFrame(XConnection& x, Window window)
{
    return ShowsYellowAt(x, window, Marker(x.ClientArea(window)));
}

// The process's window: by its _NET_WM_PID, or for the same-work floor,
// which sets none, by its WM_NAME; one look through the windows either way.
Window WindowOf(XConnection& x, const Process& process, const std::vector<std::string>& argv)
{
    if (argv.front() == SAME_WORK_PATH)
        return x.FindWindowNamed("same-work-window " + std::to_string(process.Pid()));
    return x.FindWindowOf(process.Pid());
}

// What the program's threads are doing, as gdb tells it; or why it cannot.
std::string StackOf(pid_t pid)
{
    try {
        Process gdb({"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"});
        if (!gdb.Wait(60s))
            return "(gdb did not end)";
        return gdb.Stdout();
    } catch (const std::runtime_error& e) {
        return std::string("(no stack: ") + e.what() + ")";
    }
}

// Waits for the program to end once its window was closed (the window
// manager's close, or its close button's message). If it has not within
// 10 s, tells which of the two it was: its stack as it is then, and whether
// a WM_DELETE_WINDOW sent straight to the window ends it (the window
// manager never passed the close on) or not (the program is stuck).
void AwaitEndAfterClose(XConnection& x, Process& process, Window window, const std::string& what)
{
    if (process.Wait(10s))
        return;
    const bool viewable = x.Viewable(window);
    const std::string stack = StackOf(process.Pid());
    x.SendDeleteWindow(window);
    const bool endedByDelete = process.Wait(10s).has_value();
    throw std::runtime_error(what + " did not end within 10 s of its window's close; its window was " +
        (viewable ? "still viewable" : "no longer viewable") + "; a WM_DELETE_WINDOW sent straight to it " +
        (endedByDelete ? "ended it" : "did not end it either") + "; its stderr: " + process.Stderr() +
        "; its stack then:\n" + stack);
}

// Waits for the process's window and its first frame; the window.
Window AwaitFirstFrame(XConnection& x, const Process& process, const std::vector<std::string>& argv)
{
    Window window = noWindow;
    Await("the window", [&] { return (window = WindowOf(x, process, argv)) != noWindow; });
    const auto firstFrame = [&] { return ShowsItsFirstFrame(x, window); };
    Await("the first frame", firstFrame, 200us);
    return window;
}

// What a run is to measure beside the first frame.
struct Asked {
    bool idle = false;     // the CPU over 5 s of idling
    bool capture = false;  // the first frame's pixels
};

// Starts the program, times its first frame, lets it idle where asked,
// floods it with paint requests one after another, then closes it.
Figures Measure(XConnection& x, const std::string& display, const std::vector<std::string>& argv, Asked asked)
{
    Figures figures;
    const auto start = Clock::now();
    Process process(argv, {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    const Window window = AwaitFirstFrame(x, process, argv);
    figures.firstFrameMs = Milliseconds(Clock::now() - start);
    figures.client = x.ClientArea(window);
    const Rect marker = Marker(figures.client);
    if (asked.capture)
        figures.frame = x.Capture(window);

    if (asked.idle) {
        const long idleFrom = CpuTicks(process.Pid());
        std::this_thread::sleep_for(idling);
        figures.idleTicks = static_cast<double>(CpuTicks(process.Pid()) - idleFrom);
    }

    // Each request is sent once the last one's frame is on screen, so that
    // every one of them is answered by a paint of its own.
    const long cpuFrom = CpuTicks(process.Pid());
    const auto wallFrom = Clock::now();
    for (int i = 0; i < paintsPerFlood; ++i) {
        x.Scribble(window, marker);
        x.RequestRepaint(window);
        const auto repainted = [&] { return ShowsYellowAt(x, window, marker); };
        Await("a repaint", repainted, 200us);
    }
    const double cpuMs = 1000.0 * static_cast<double>(CpuTicks(process.Pid()) - cpuFrom) / sysconf(_SC_CLK_TCK);
    figures.cpuPerPaintMs = cpuMs / paintsPerFlood;
    figures.wallPerPaintMs = Milliseconds(Clock::now() - wallFrom) / paintsPerFlood;
    figures.peakMiB = static_cast<double>(PeakResidentBytes(process.Pid())) / (1 << 20);

    x.CloseThroughWindowManager(window);
    AwaitEndAfterClose(x, process, window, argv[0]);
    return figures;
}

// Closes the program's window as its close button would, and waits for it
// to end; the same-work floor, which takes part in no protocol, is ended.
void Close(XConnection& x, Process& process, Window window, const std::vector<std::string>& argv)
{
    if (argv.front() == SAME_WORK_PATH) {
        process.Kill();
        return;
    }
    // Not every window manager takes _NET_CLOSE_WINDOW: what its close
    // button sends.
    x.SendDeleteWindow(window);
    AwaitEndAfterClose(x, process, window, argv[0]);
}

// Starts the program and times its first frame, then closes it.
double MeasureFirstFrame(XConnection& x, const std::string& display, const std::vector<std::string>& argv)
{
    const auto start = Clock::now();
    Process process(argv, {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    const Window window = AwaitFirstFrame(x, process, argv);
    const double ms = Milliseconds(Clock::now() - start);
    Close(x, process, window, argv);
    return ms;
}

// The round trips the program makes before its first frame over a link to
// the display, the link following it; then it is closed.
double RoundTripsOverTheLink(XConnection& x, const std::string& display, const std::vector<std::string>& argv)
{
    XLink link(display, countingLinkDelay, XLink::Following::Later);
    Process process(argv, {{"DISPLAY", link.Name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    link.Follow(process.Pid());
    const Window window = AwaitFirstFrame(x, process, argv);
    Await("the round trips' count", [&] { return link.RoundTripsBeforeFirstImage() >= 0; });
    const int trips = link.RoundTripsBeforeFirstImage();
    Close(x, process, window, argv);
    return trips;
}

// One server under each of the window managers the window is tested under,
// or none.
struct Desktop {
    std::optional<WindowManager::Kind> kind;
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<XConnection> x;
    // The first frame of the program, the same-work floor and the other
    // build, run by run; the round trips of the program and the same-work
    // floor over the link, in the counting rounds.
    std::vector<double> program, sameWork, other;
    std::vector<double> programTrips, sameWorkTrips;
};

// The desktop's name: its window manager's, as Debian names its package
// (fvwm's command is fvwm2), or the bare server's.
std::string NameOf(const Desktop& d)
{
    if (!d.kind)
        return "none";
    return *d.kind == WindowManager::Kind::Fvwm ? "fvwm" : NameOf(*d.kind);
}

// The round trips the program may make beyond the same-work floor's: none
// on a bare server, the read of the frame it tells under a window manager
// that speaks EWMH; twm, older than EWMH, is read at its frame window, and
// has no target.
std::optional<double> AllowedBeyondTheFloor(const Desktop& d)
{
    if (!d.kind)
        return 0;
    if (*d.kind == WindowManager::Kind::Twm)
        return std::nullopt;
    return 1;
}

// Counts the round trips of the program and the same-work floor over the
// link on each desktop, in turn, the bare server's among them.
void CountRoundTrips(
    std::vector<Desktop>& desktops, const std::vector<std::string>& argv, const std::vector<std::string>& sameWorkArgv)
{
    for (int run = 1; run <= countingRounds; ++run) {
        std::fprintf(stderr, "round trips over the link: round %d of %d\n", run, countingRounds);
        for (Desktop& d : desktops)
            try {
                d.programTrips.push_back(RoundTripsOverTheLink(*d.x, d.server->Name(), argv));
                d.sameWorkTrips.push_back(RoundTripsOverTheLink(*d.x, d.server->Name(), sameWorkArgv));
            } catch (const std::exception& error) {
                throw std::runtime_error(NameOf(d) + ", over the link: " + error.what());
            }
    }
}

// Times the first frame under each window manager, the desktops taken in
// turn within each run, the same-work floor beside the program, and the
// other build where given, each run starting with the next of them.
std::vector<Desktop> MeasureUnderWindowManagers(int runs, const std::vector<std::string>& argv,
    const std::vector<std::string>& sameWorkArgv, const std::optional<std::vector<std::string>>& otherArgv)
{
    using Kind = WindowManager::Kind;
    std::vector<Desktop> desktops;
    for (const Kind kind : {Kind::Openbox, Kind::Fluxbox, Kind::Icewm, Kind::Xfwm4, Kind::Jwm, Kind::Metacity,
             Kind::Twm, Kind::Fvwm, Kind::Awesome}) {
        Desktop& d = desktops.emplace_back();
        d.kind = kind;
        d.server = std::make_unique<XServer>();
        d.windowManager = std::make_unique<WindowManager>(*d.server, kind);
        d.x = std::make_unique<XConnection>(d.server->Name());
    }
    // Under which window manager a run failed.
    const auto firstFrame = [](Desktop& d, const std::vector<std::string>& subject) {
        try {
            return MeasureFirstFrame(*d.x, d.server->Name(), subject);
        } catch (const std::exception& error) {
            throw std::runtime_error(NameOf(d) + ": " + error.what());
        }
    };
    for (Desktop& d : desktops)
        firstFrame(d, argv);  // warms up
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "under each window manager: round %d of %d\n", run, runs);
        for (Desktop& d : desktops) {
            std::vector<std::pair<const std::vector<std::string>*, std::vector<double>*>> subjects = {
                {&argv, &d.program}, {&sameWorkArgv, &d.sameWork}};
            if (otherArgv)
                subjects.emplace_back(&*otherArgv, &d.other);
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                const auto& [subject, times] = subjects[(static_cast<std::size_t>(run) + i) % subjects.size()];
                times->push_back(firstFrame(d, *subject));
            }
        }
    }
    return desktops;
}

// Starts the program over the link to the remote server, times its first
// frame and counts the round trips it made before it, then closes it.
void MeasureRemote(XConnection& x, const XServer& server, const std::vector<std::string>& argv, Figures& figures)
{
    const XLink link("127.0.0.1" + server.Name(), linkDelay);
    const auto start = Clock::now();
    Process process(argv, {{"DISPLAY", link.Name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    Window window = noWindow;
    Await("the window over the link", [&] { return (window = WindowOf(x, process, argv)) != noWindow; });
    const auto firstFrame = [&] { return ShowsItsFirstFrame(x, window); };
    Await("the first frame over the link", firstFrame, 200us);
    figures.remoteFirstFrameMs = Milliseconds(Clock::now() - start);
    figures.remoteRoundTrips = link.RoundTripsBeforeFirstImage();
    x.CloseThroughWindowManager(window);
    AwaitEndAfterClose(x, process, window, argv[0] + " over the link");
}

// The middle value, or the mean of the middle two.
double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A ratio taken round by round: its median, lowest and highest.
struct Spread {
    double median = 0, low = 0, high = 0;
};

// The ratios of a's values to b's, each of a's taken with b's of the same
// round; rounds where b has none (0) are left out.
Spread RatioSpread(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0)
            ratios.push_back(a[i] / b[i]);
    if (ratios.empty())
        return {};
    const auto [low, high] = std::ranges::minmax_element(ratios);
    return {Median(ratios), *low, *high};
}

// One figure of each run.
template <class Field>
std::vector<double> Values(const std::vector<Figures>& runs, Field field, std::size_t count)
{
    std::vector<double> values;
    for (std::size_t i = 0; i < runs.size() && i < count; ++i)
        values.push_back(runs[i].*field);
    return values;
}

// One frame's drawing on the do-nothing GL: Google Benchmark's median over
// five repetitions, in microseconds.
double FrameOnNullGlMicroseconds()
{
    Process process({FRAME_BENCHMARK_PATH, "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
        "--benchmark_format=csv", "--benchmark_time_unit=us"});
    if (!process.Wait(120s))
        throw std::runtime_error("the frame benchmark did not finish");
    std::istringstream lines(process.Stdout());
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("\"WholeFrame_median\",")) {
            std::istringstream fields(line);
            std::string name, iterations, realTime;
            std::getline(fields, name, ',');
            std::getline(fields, iterations, ',');
            std::getline(fields, realTime, ',');
            return std::stod(realTime);
        }
    throw std::runtime_error("the frame benchmark printed no median: " + process.Stderr());
}

// The processor's name, as the kernel gives it.
std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("model name"))
            return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// What the bench is asked to do: about 30 rounds resolve 5 % on a busy
// machine, where medians of a few runs drift by more between batches.
struct Options {
    int runs = 31;
    std::optional<std::string> against;
};

// Reads [ROUNDS] [--against PATH]; at least five rounds, 31 unless asked.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc) {
            options.against = argv[++i];
            if (access(options.against->c_str(), X_OK) != 0)
                throw std::runtime_error(*options.against + " is not an executable");
        } else {
            char* end = nullptr;
            const long runs = std::strtol(argv[i], &end, 10);
            if (*end != '\0' || runs <= 0 || runs > 1000)
                throw std::runtime_error("usage: bench [ROUNDS] [--against OTHER-KOCH-SNOWFLAKE]");
            options.runs = std::max(5, static_cast<int>(runs));
        }
    }
    return options;
}

// One of the programs measured, and what each of its runs gave.
struct Subject {
    std::vector<std::string> argv;
    std::vector<Figures> runs;
};

// "1.02 [0.91-1.10]": a ratio's median, lowest and highest.
std::string Describe(const Spread& spread)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f [%.2f-%.2f]", spread.median, spread.low, spread.high);
    return text;
}

// Prints the rows of the main table: the program, the same-work floor and
// their ratio round by round, its target, then the clear-only floor and the
// program's ratio to it, then the other build and the program's ratio to it
// where there is one.
class Table {
public:
    Table(const Subject& program, const Subject& sameWork, const Subject& clearOnly, const Subject* other)
        : program_(program), sameWork_(sameWork), clearOnly_(clearOnly), other_(other)
    {
    }

    void Header() const
    {
        std::printf("| %-38s | %13s | %15s | %-24s | %-18s | %16s | %-24s |", "", "program", "same-work floor",
            "program / same-work", "target", "clear-only floor", "program / clear-only");
        if (other_)
            std::printf(" %13s | %-24s |", "other build", "program / other");
        std::printf("\n|%s|%s|%s|%s|%s|%s|%s|", Dashes(40).c_str(), Dashes(15).c_str(), Dashes(17).c_str(),
            Dashes(26).c_str(), Dashes(20).c_str(), Dashes(18).c_str(), Dashes(26).c_str());
        if (other_)
            std::printf("%s|%s|", Dashes(15).c_str(), Dashes(26).c_str());
        std::printf("\n");
    }

    // The row of one figure, over the first `rounds` rounds; the program's
    // ratio to the same-work floor.
    Spread Row(const char* what, Figure field, const char* unit, const char* target, std::size_t rounds = 1000) const
    {
        const auto p = Values(program_.runs, field, rounds), s = Values(sameWork_.runs, field, rounds),
                   c = Values(clearOnly_.runs, field, rounds);
        const Spread toSameWork = RatioSpread(p, s);
        std::printf("| %-38s | %9.2f %-3s | %11.2f %-3s | %-24s | %-18s | %12.2f %-3s | %-24s |", what, Median(p), unit,
            Median(s), unit, Describe(toSameWork).c_str(), target, Median(c), unit,
            Describe(RatioSpread(p, c)).c_str());
        if (other_) {
            const auto o = Values(other_->runs, field, rounds);
            std::printf(" %9.2f %-3s | %-24s |", Median(o), unit, Describe(RatioSpread(p, o)).c_str());
        }
        std::printf("\n");
        return toSameWork;
    }

    // A row with the program's figure only.
    void ProgramRow(const char* what, double value, const char* unit, const char* target) const
    {
        std::printf(
            "| %-38s | %9.2f %-3s | %15s | %-24s | %-18s | %16s | %-24s |", what, value, unit, "", "", target, "", "");
        if (other_)
            std::printf(" %13s | %-24s |", "", "");
        std::printf("\n");
    }

private:
    // A rule under a column that wide; not std::string{n, '-'}, which would
    // be two characters.
    static std::string Dashes(std::size_t n)
    {
        std::string rule(n, '-');
        return rule;
    }

    const Subject& program_;
    const Subject& sameWork_;
    const Subject& clearOnly_;
    const Subject* other_;
};

// How a target is reported.
const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

// How many of the two frames' pixels differ; -1 if their sizes differ.
long DifferingPixels(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    long differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        differing += a.pixels[i] == b.pixels[i] ? 0 : 1;
    return differing;
}

}  // namespace

int main(int argc, char** argv)
try {
    const Options options = ParseOptions(argc, argv);
    const XServer server;
    const WindowManager windowManager(server);
    XConnection x(server.Name());

    Subject program{{PROGRAM_PATH}, {}}, clearOnly{{FLOOR_PATH}, {}}, sameWork{{}, {}},
        other{{options.against.value_or("")}, {}};

    // A first run of each, not counted, warms the caches. The program's
    // gives the client area, which the same-work floor is made with; the
    // clear-only floor and the other build have the program's outer size,
    // so they should get it too: a figure from a window of another size
    // would not compare. The same-work floor's first frame must be the
    // program's, pixel for pixel, or it does other work.
    std::fprintf(stderr, "warming up\n");
    const Figures programWarm = Measure(x, server.Name(), program.argv, {.capture = true});
    const Rect client = programWarm.client;
    sameWork.argv = {SAME_WORK_PATH, std::to_string(client.width), std::to_string(client.height)};
    std::vector<Subject*> subjects = {&program, &sameWork, &clearOnly};
    if (options.against)
        subjects.push_back(&other);
    for (const Subject* subject : subjects) {
        if (subject == &program)
            continue;
        const Figures warm = Measure(x, server.Name(), subject->argv, {.capture = subject == &sameWork});
        if (warm.client.width != client.width || warm.client.height != client.height)
            throw std::runtime_error(subject->argv[0] + " has a client area of " + std::to_string(warm.client.width) +
                "x" + std::to_string(warm.client.height) + ", the program " + std::to_string(client.width) + "x" +
                std::to_string(client.height));
        if (subject == &sameWork) {
            const long differing = DifferingPixels(programWarm.frame, warm.frame);
            if (differing != 0)
                throw std::runtime_error("the same-work floor's first frame is not the program's: " +
                    (differing < 0 ? std::string("another size") : std::to_string(differing) + " pixels differ"));
        }
    }

    // Each round starts with the next of them, so that none always follows
    // the same one.
    for (int run = 1; run <= options.runs; ++run) {
        std::fprintf(stderr, "round %d of %d\n", run, options.runs);
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            Subject& subject = *subjects[(static_cast<std::size_t>(run) + i) % subjects.size()];
            subject.runs.push_back(Measure(x, server.Name(), subject.argv, {.idle = run <= idleRounds}));
        }
    }
    {
        const XServer remote(XServer::Glx::On, {1280, 1024}, XServer::Listen::AlsoTcp);
        const WindowManager remoteWindowManager(remote);
        XConnection remoteX(remote.Name());
        for (int run = 1; run <= options.runs; ++run) {
            std::fprintf(stderr, "over the link: round %d of %d\n", run, options.runs);
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                Subject& subject = *subjects[(static_cast<std::size_t>(run) + i) % subjects.size()];
                MeasureRemote(remoteX, remote, subject.argv, subject.runs[static_cast<std::size_t>(run) - 1]);
            }
        }
    }
    auto desktops = MeasureUnderWindowManagers(options.runs, program.argv, sameWork.argv,
        options.against ? std::optional<std::vector<std::string>>(other.argv) : std::nullopt);
    Desktop& bare = desktops.emplace_back();
    bare.server = std::make_unique<XServer>();
    bare.x = std::make_unique<XConnection>(bare.server->Name());
    CountRoundTrips(desktops, program.argv, sameWork.argv);
    const double frameUs = FrameOnNullGlMicroseconds();

    std::printf("Machine: %s, %ld cores online; Xvfb + openbox, Mesa llvmpipe; client %dx%d; %d rounds, "
                "the programs taking turns in each\n",
        CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN), client.width, client.height, options.runs);
    std::printf("Same-work floor: Xlib + GLX, the program's frame in the same GL calls (its first frame the "
                "program's, pixel for pixel); clear-only floor: the program's own layer, clear and swap\n");
    std::printf("Over the link: a second Xvfb + openbox on TCP, every byte held back %lld ms each way\n",
        static_cast<long long>(linkDelay.count()));
    std::printf("Figures are medians over the rounds; ratios are taken round by round: median [lowest-highest]\n");
    std::printf("Program: %s\n", PROGRAM_PATH);
    if (options.against)
        std::printf("Other build: %s\n", options.against->c_str());
    std::printf("\n");
    const Table table(program, sameWork, clearOnly, options.against ? &other : nullptr);
    table.Header();
    const Spread first = table.Row("time to first frame", &Figures::firstFrameMs, "ms", "<= 1.05 x same-work");
    table.Row("CPU time per paint (300 in a row)", &Figures::cpuPerPaintMs, "ms", "");
    table.Row("wall time per paint (300 in a row)", &Figures::wallPerPaintMs, "ms", "");
    table.Row("CPU ticks over 5 s of idling", &Figures::idleTicks, "", "0", idleRounds);
    const Spread peak = table.Row("peak resident memory", &Figures::peakMiB, "MiB", "<= 1.05 x same-work");
    table.Row("time to first frame, 20 ms round trip", &Figures::remoteFirstFrameMs, "ms", "");
    // The remote server runs openbox: the program may read the frame it
    // tells, one round trip beyond the floor's.
    table.Row("  round trips before it", &Figures::remoteRoundTrips, "", "<= same-work's + 1");
    const double programWall = Median(Values(program.runs, &Figures::wallPerPaintMs, program.runs.size()));
    const double share = 100 * frameUs / (programWall * 1000);
    table.ProgramRow("one frame on a do-nothing GL", frameUs, "us", "");
    table.ProgramRow("  its share of the wall time per paint", share, "%", "< 2 %");

    const auto idle = Values(program.runs, &Figures::idleTicks, idleRounds);
    const bool idleMet = std::ranges::all_of(idle, [](double ticks) { return ticks == 0; });
    const auto programTrips = Values(program.runs, &Figures::remoteRoundTrips, program.runs.size());
    const auto floorTrips = Values(sameWork.runs, &Figures::remoteRoundTrips, sameWork.runs.size());
    std::printf("\nTargets: idle %s; own share of a frame %s; time to first frame %s; peak memory %s; "
                "round trips over the link %s (program %.0f, same-work floor %.0f)\n",
        Verdict(idleMet), Verdict(share < 2), Verdict(first.median <= 1.05), Verdict(peak.median <= 1.05),
        Verdict(Median(programTrips) <= Median(floorTrips) + 1), Median(programTrips), Median(floorTrips));

    // The first frame under each window manager, beside openbox's, and the
    // same-work floor's, which shows what the window manager costs any
    // window, and what the program costs beyond it.
    std::printf("\nTime to first frame under each window manager (a server of its own each, taken in turn "
                "within each round; each ratio round by round):\n\n");
    std::printf("| %-10s | %13s | %-24s | %15s | %-24s | %-24s |", "", "program", "/ openbox", "same-work floor",
        "same-work / openbox's", "program / same-work");
    if (options.against)
        std::printf(" %13s | %-24s |", "other build", "program / other");
    std::printf("\n|------------|---------------|--------------------------|-----------------|"
                "--------------------------|--------------------------|");
    if (options.against)
        std::printf("---------------|--------------------------|");
    std::printf("\n");
    double worst = 0;
    for (const Desktop& d : desktops) {
        if (!d.kind)
            continue;
        const Spread toOpenbox = RatioSpread(d.program, desktops.front().program);
        worst = std::max(worst, toOpenbox.median);
        std::printf("| %-10s | %10.2f ms | %-24s | %12.2f ms | %-24s | %-24s |", NameOf(d).c_str(), Median(d.program),
            Describe(toOpenbox).c_str(), Median(d.sameWork),
            Describe(RatioSpread(d.sameWork, desktops.front().sameWork)).c_str(),
            Describe(RatioSpread(d.program, d.sameWork)).c_str());
        if (options.against)
            std::printf(" %10.2f ms | %-24s |", Median(d.other), Describe(RatioSpread(d.program, d.other)).c_str());
        std::printf("\n");
    }
    std::printf("\nTarget: every window manager's first frame <= 1.15 x openbox's: %s\n", Verdict(worst <= 1.15));

    // The round trips over the link under each window manager, and on a
    // bare server, beside the same-work floor's.
    std::printf("\nRound trips before the first frame over a link that follows the program, every byte held back "
                "%lld ms each way (medians over %d rounds):\n\n",
        static_cast<long long>(countingLinkDelay.count()), countingRounds);
    std::printf(
        "| %-10s | %7s | %15s | %14s | %-12s |\n", "", "program", "same-work floor", "program beyond", "target");
    std::printf("|------------|---------|-----------------|----------------|--------------|\n");
    bool tripsMet = true;
    for (const Desktop& d : desktops) {
        const double beyond = Median(d.programTrips) - Median(d.sameWorkTrips);
        const auto allowed = AllowedBeyondTheFloor(d);
        char target[32] = "";
        if (allowed) {
            std::snprintf(target, sizeof target, "<= floor + %.0f", *allowed);
            tripsMet = tripsMet && beyond <= *allowed;
        }
        std::printf("| %-10s | %7.0f | %15.0f | %14.0f | %-12s |\n", NameOf(d).c_str(), Median(d.programTrips),
            Median(d.sameWorkTrips), beyond, target);
    }
    std::printf("\nTarget: no round trip beyond the floor's on a bare server, at most one under a window manager that "
                "speaks EWMH: %s\n",
        Verdict(tripsMet));
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench: %s\n", error.what());
    return EXIT_FAILURE;
}
