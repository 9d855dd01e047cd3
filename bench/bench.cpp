// Measures the snowflake program beside a floor program (a bare window that
// only clears and swaps), in one run on one X server: Xvfb under openbox,
// drawn by Mesa's software rasteriser. Runs alternate between them, and
// each figure is the median of the runs. Then both start over a link with
// a 20 ms round trip: a second Xvfb under openbox, listening on TCP on the
// loopback, behind a link of the harness's own that holds every byte back
// 10 ms each way, as a remote display over ssh -X would; the time to the
// first frame, and the round trips made before it, are counted. Prints the
// table with its targets.
// Given another build of the program, measures it in the same run too,
// alternating with the other two, and sets its figures beside this build's.
//
//     bench [RUNS] [--against OTHER-KOCH-SNOWFLAKE]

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
};

// One of the figures, picked out of each run's.
using Figure = double Figures::*;

// Each way over the remote link.
constexpr auto linkDelay = 10ms;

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

// Waits for the process's window and its first frame; the window.
Window AwaitFirstFrame(XConnection& x, const Process& process)
{
    Window window = noWindow;
    Await("the window", [&] { return (window = x.FindWindowOf(process.Pid())) != noWindow; });
    const auto firstFrame = [&] { return ShowsItsFirstFrame(x, window); };
    Await("the first frame", firstFrame, 200us);
    return window;
}

// Starts the program, times its first frame, lets it idle, floods it with
// paint requests one after another, then closes it.
Figures Measure(XConnection& x, const std::string& display, const std::vector<std::string>& argv)
{
    Figures figures;
    const auto start = Clock::now();
    Process process(argv, {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    const Window window = AwaitFirstFrame(x, process);
    figures.firstFrameMs = Milliseconds(Clock::now() - start);
    figures.client = x.ClientArea(window);
    const Rect marker = Marker(figures.client);

    const long idleFrom = CpuTicks(process.Pid());
    std::this_thread::sleep_for(idling);
    figures.idleTicks = static_cast<double>(CpuTicks(process.Pid()) - idleFrom);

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
    if (!process.Wait(10s))
        throw std::runtime_error(argv[0] + " did not end when its window was closed; its window is " +
            (x.Viewable(window) ? "still viewable" : "no longer viewable") + "; its stderr: " + process.Stderr());
    return figures;
}

// Starts the program and times its first frame, then closes it.
double MeasureFirstFrame(XConnection& x, const std::string& display, const std::vector<std::string>& argv)
{
    const auto start = Clock::now();
    Process process(argv, {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    const Window window = AwaitFirstFrame(x, process);
    const double ms = Milliseconds(Clock::now() - start);
    // Not every window manager takes _NET_CLOSE_WINDOW: what its close
    // button sends.
    x.SendDeleteWindow(window);
    if (!process.Wait(10s))
        throw std::runtime_error(argv[0] + " did not end when its window was closed");
    return ms;
}

// One server under each of the window managers the window is tested under.
struct Desktop {
    WindowManager::Kind kind;
    std::unique_ptr<XServer> server;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<XConnection> x;
    // The program's first frame, and the other build's, run by run.
    std::vector<double> program, other;
};

// Times the first frame under each window manager, the desktops taken in
// turn within each run, the other build beside the program where given.
std::vector<Desktop> MeasureUnderWindowManagers(
    int runs, const std::vector<std::string>& argv, const std::optional<std::vector<std::string>>& otherArgv)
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
            throw std::runtime_error(NameOf(d.kind) + ": " + error.what());
        }
    };
    for (Desktop& d : desktops)
        firstFrame(d, argv);  // warms up
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "under each window manager: run %d of %d\n", run, runs);
        for (Desktop& d : desktops) {
            const bool otherFirst = otherArgv && run % 2 == 0;
            if (otherFirst)
                d.other.push_back(firstFrame(d, *otherArgv));
            d.program.push_back(firstFrame(d, argv));
            if (otherArgv && !otherFirst)
                d.other.push_back(firstFrame(d, *otherArgv));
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
    Await("the window over the link", [&] { return (window = x.FindWindowOf(process.Pid())) != noWindow; });
    const auto firstFrame = [&] { return ShowsItsFirstFrame(x, window); };
    Await("the first frame over the link", firstFrame, 200us);
    figures.remoteFirstFrameMs = Milliseconds(Clock::now() - start);
    figures.remoteRoundTrips = link.RoundTripsBeforeFirstImage();
    x.CloseThroughWindowManager(window);
    if (!process.Wait(10s))
        throw std::runtime_error(argv[0] + " did not end when its window was closed over the link");
}

// The middle value, or the mean of the middle two.
double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of one figure over the runs.
template <class Field>
double MedianOf(const std::vector<Figures>& runs, Field field)
{
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Figures& f : runs)
        values.push_back(f.*field);
    return Median(values);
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

// What the bench is asked to do.
struct Options {
    int runs = 5;
    std::optional<std::string> against;
};

// Reads [RUNS] [--against PATH]; at least five runs of each, more if asked.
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
                throw std::runtime_error("usage: bench [RUNS] [--against OTHER-KOCH-SNOWFLAKE]");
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

// The ratio of a to b, or 0 where b is 0.
double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// Prints one row: floor, program and their ratio, its target, then the
// other build and the program's ratio to it when there is one.
class Table {
public:
    Table(const Subject& floor, const Subject& program, const Subject* other)
        : floor_(floor), program_(program), other_(other)
    {
    }

    void Header() const
    {
        std::printf("| %-38s | %13s | %13s | %6s | %-26s |", "", "floor", "program", "ratio", "target");
        if (other_)
            std::printf(" %13s | %13s |", "other build", "program/other");
        std::printf("\n|%s|%s|%s|%s|%s|", Dashes(40).c_str(), Dashes(15).c_str(), Dashes(15).c_str(), Dashes(8).c_str(),
            Dashes(28).c_str());
        if (other_)
            std::printf("%s|%s|", Dashes(15).c_str(), Dashes(15).c_str());
        std::printf("\n");
    }

    // The medians of floor and program.
    std::pair<double, double> Row(const char* what, Figure field, const char* unit, const char* target) const
    {
        const double f = MedianOf(floor_.runs, field), p = MedianOf(program_.runs, field);
        std::printf("| %-38s | %9.2f %-3s | %9.2f %-3s | %6.2f | %-26s |", what, f, unit, p, unit, Ratio(p, f), target);
        if (other_) {
            const double o = MedianOf(other_->runs, field);
            std::printf(" %9.2f %-3s | %13.2f |", o, unit, Ratio(p, o));
        }
        std::printf("\n");
        return {f, p};
    }

    // A row with the program's figure only.
    void ProgramRow(const char* what, double value, const char* unit, const char* target) const
    {
        std::printf("| %-38s | %13s | %9.2f %-3s | %6s | %-26s |", what, "", value, unit, "", target);
        if (other_)
            std::printf(" %13s | %13s |", "", "");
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

    const Subject& floor_;
    const Subject& program_;
    const Subject* other_;
};

// The lowest and highest ratio of a's figure to b's over the runs, each of
// a's runs taken with b's from the same round.
std::pair<double, double> RatioRange(const std::vector<Figures>& a, const std::vector<Figures>& b, Figure field)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(Ratio(a[i].*field, b[i].*field));
    const auto [low, high] = std::ranges::minmax_element(ratios);
    return {*low, *high};
}

// How a target is reported.
const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

}  // namespace

int main(int argc, char** argv)
try {
    const Options options = ParseOptions(argc, argv);
    const XServer server;
    const WindowManager windowManager(server);
    XConnection x(server.Name());

    Subject floor{{FLOOR_PATH}, {}}, program{{PROGRAM_PATH}, {}}, other{{options.against.value_or("")}, {}};
    std::vector<Subject*> subjects = {&floor, &program};
    if (options.against)
        subjects.push_back(&other);

    // A first run of each, not counted, warms the caches. The floor and the
    // other build have the program's outer size, so they should get its
    // client area too; a figure from a window of another size would not
    // compare.
    std::fprintf(stderr, "warming up\n");
    const Rect client = Measure(x, server.Name(), program.argv).client;
    for (const Subject* subject : subjects) {
        const Rect theirs = subject == &program ? client : Measure(x, server.Name(), subject->argv).client;
        if (theirs.width != client.width || theirs.height != client.height)
            throw std::runtime_error(subject->argv[0] + " has a client area of " + std::to_string(theirs.width) + "x" +
                std::to_string(theirs.height) + ", the program " + std::to_string(client.width) + "x" +
                std::to_string(client.height));
    }

    // Each run starts with the next of them, so that none always follows
    // the same one.
    for (int run = 1; run <= options.runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run, options.runs);
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            Subject& subject = *subjects[(static_cast<std::size_t>(run) + i) % subjects.size()];
            subject.runs.push_back(Measure(x, server.Name(), subject.argv));
        }
    }
    {
        const XServer remote(XServer::Glx::On, {1280, 1024}, XServer::Listen::AlsoTcp);
        const WindowManager remoteWindowManager(remote);
        XConnection remoteX(remote.Name());
        for (int run = 1; run <= options.runs; ++run) {
            std::fprintf(stderr, "over the link: run %d of %d\n", run, options.runs);
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                Subject& subject = *subjects[(static_cast<std::size_t>(run) + i) % subjects.size()];
                MeasureRemote(remoteX, remote, subject.argv, subject.runs[static_cast<std::size_t>(run) - 1]);
            }
        }
    }
    const auto desktops = MeasureUnderWindowManagers(options.runs, program.argv,
        options.against ? std::optional<std::vector<std::string>>(other.argv) : std::nullopt);
    const double frameUs = FrameOnNullGlMicroseconds();

    std::printf("Machine: %s, %ld cores; Xvfb + openbox, Mesa llvmpipe; client %dx%d; medians of %d alternating runs\n",
        CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN), client.width, client.height, options.runs);
    std::printf("Over the link: a second Xvfb + openbox on TCP, every byte held back %lld ms each way\n",
        static_cast<long long>(linkDelay.count()));
    std::printf("Program: %s\n", PROGRAM_PATH);
    if (options.against)
        std::printf("Other build: %s\n", options.against->c_str());
    std::printf("\n");
    const Table table(floor, program, options.against ? &other : nullptr);
    table.Header();
    const auto [floorFirst, programFirst] =
        table.Row("time to first frame", &Figures::firstFrameMs, "ms", "<= 1.25 x floor");
    table.Row("CPU time per paint (300 in a row)", &Figures::cpuPerPaintMs, "ms", "");
    const double programWall =
        table.Row("wall time per paint (300 in a row)", &Figures::wallPerPaintMs, "ms", "").second;
    const double programIdle = table.Row("CPU ticks over 5 s of idling", &Figures::idleTicks, "", "0").second;
    const auto [floorPeak, programPeak] = table.Row("peak resident memory", &Figures::peakMiB, "MiB", "<= 1.3 x floor");
    const double programRemote =
        table.Row("time to first frame, 20 ms round trip", &Figures::remoteFirstFrameMs, "ms", "<= 700 ms").second;
    table.Row("  round trips before it", &Figures::remoteRoundTrips, "", "");
    const double share = 100 * frameUs / (programWall * 1000);
    table.ProgramRow("one frame on a do-nothing GL", frameUs, "us", "");
    table.ProgramRow("  its share of the wall time per paint", share, "%", "< 2 %");

    std::printf("\nTargets: idle %s; own share of a frame %s; time to first frame %s; peak memory %s; "
                "first frame over the link %s\n",
        Verdict(programIdle == 0), Verdict(share < 2), Verdict(programFirst <= 1.25 * floorFirst),
        Verdict(programPeak <= 1.3 * floorPeak), Verdict(programRemote <= 700));

    // The first frame under each window manager, beside openbox's.
    std::printf("\nTime to first frame under each window manager (a server of its own each, taken in turn):\n\n");
    std::printf("| %-10s | %13s | %10s |", "", "program", "/ openbox");
    if (options.against)
        std::printf(" %13s | %13s |", "other build", "program/other");
    std::printf("\n|------------|---------------|------------|");
    if (options.against)
        std::printf("---------------|---------------|");
    std::printf("\n");
    const double openbox = Median(desktops.front().program);
    double worst = 0;
    for (const Desktop& d : desktops) {
        const double p = Median(d.program);
        worst = std::max(worst, Ratio(p, openbox));
        std::printf("| %-10s | %9.2f ms | %10.2f |", NameOf(d.kind).c_str(), p, Ratio(p, openbox));
        if (options.against)
            std::printf(" %9.2f ms | %13.2f |", Median(d.other), Ratio(p, Median(d.other)));
        std::printf("\n");
    }
    std::printf("\nTarget: every window manager's first frame <= 1.3 x openbox's: %s\n", Verdict(worst <= 1.3));
    if (options.against) {
        const auto [firstLow, firstHigh] = RatioRange(program.runs, other.runs, &Figures::firstFrameMs);
        const auto [peakLow, peakHigh] = RatioRange(program.runs, other.runs, &Figures::peakMiB);
        std::printf("Program/other, run by run: time to first frame %.2f to %.2f, peak memory %.2f to %.2f\n", firstLow,
            firstHigh, peakLow, peakHigh);
    }
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench: %s\n", error.what());
    return EXIT_FAILURE;
}
