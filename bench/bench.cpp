// Measures the snowflake program beside a floor program (a bare window that
// only clears and swaps), in one run on one X server: Xvfb under openbox,
// drawn by Mesa's software rasteriser. Runs alternate between the two, and
// each figure is the median of the runs. Prints the table with its targets.
//
//     bench [RUNS]

#include "harness/eventually.h"
#include "harness/process.h"
#include "harness/scene.h"
#include "harness/xserver.h"
#include "harness/xwindow.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Polls until the condition holds; gives up with an error naming what was
// awaited.
template <class Condition>
void Await(const char* what, Condition condition, std::chrono::microseconds pause = 1ms)
{
    if (!Eventually(condition, std::chrono::seconds(30), pause))
        throw std::runtime_error(std::string("timed out waiting for ") + what);
}

// A pixel that is yellow once the first frame is up, in either window: for
// the program, a piece of the triangle's bottom edge that no level removes;
// the floor is yellow all over.
Pixel Marker(const Rect& client)
{
    return PixelAt(client.height, {client.width, client.height}, lastingBottomX, lastingBottomY);
}

bool ShowsYellowAt(XConnection& x, Window window, Pixel p)
{
    const Image image = x.Capture(window, {p.x, p.y, 1, 1});
    return image.pixels.size() == 1 && image.pixels[0] == yellow;
}

// Starts the program, times its first frame, lets it idle, floods it with
// paint requests one after another, then closes it.
Figures Measure(XConnection& x, const std::string& display, const std::vector<std::string>& argv)
{
    Figures figures;
    const auto start = Clock::now();
    Process process(argv, {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    Window window = noWindow;
    Await("the window", [&] { return (window = x.FindWindowOf(process.Pid())) != noWindow; });
    figures.client = x.ClientArea(window);
    const Pixel marker = Marker(figures.client);
    Await(
        "the first frame", [&] { return ShowsYellowAt(x, window, marker); }, 200us);
    figures.firstFrameMs = Milliseconds(Clock::now() - start);

    const long idleFrom = CpuTicks(process.Pid());
    std::this_thread::sleep_for(idling);
    figures.idleTicks = static_cast<double>(CpuTicks(process.Pid()) - idleFrom);

    // Each request is sent once the last one's frame is on screen, so that
    // every one of them is answered by a paint of its own.
    const long cpuFrom = CpuTicks(process.Pid());
    const auto wallFrom = Clock::now();
    for (int i = 0; i < paintsPerFlood; ++i) {
        x.Scribble(window, {marker.x, marker.y, 1, 1});
        x.RequestRepaint(window);
        Await(
            "a repaint", [&] { return ShowsYellowAt(x, window, marker); }, 200us);
    }
    const double cpuMs = 1000.0 * static_cast<double>(CpuTicks(process.Pid()) - cpuFrom) / sysconf(_SC_CLK_TCK);
    figures.cpuPerPaintMs = cpuMs / paintsPerFlood;
    figures.wallPerPaintMs = Milliseconds(Clock::now() - wallFrom) / paintsPerFlood;
    figures.peakMiB = static_cast<double>(PeakResidentBytes(process.Pid())) / (1 << 20);

    x.CloseThroughWindowManager(window);
    if (!process.Wait(10s))
        throw std::runtime_error(argv[0] + " did not end when its window was closed");
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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
        if (line.rfind("\"WholeFrame_median\",", 0) == 0) {
            std::istringstream fields(line);
            std::string name, iterations, realTime;
            std::getline(fields, name, ',');
            std::getline(fields, iterations, ',');
            std::getline(fields, realTime, ',');
            return std::stod(realTime);
        }
    throw std::runtime_error("the frame benchmark printed no median: " + process.Stderr());
}

std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

}  // namespace

int main(int argc, char** argv)
try {
    // At least five runs of each; more if asked.
    const int runs = argc > 1 ? std::max(5, static_cast<int>(std::strtol(argv[1], nullptr, 10))) : 5;
    XServer server;
    WindowManager windowManager(server);
    XConnection x(server.Name());

    // A first run of each, not counted, warms the caches and gives the
    // floor the program's client size.
    std::fprintf(stderr, "warming up\n");
    const Rect client = Measure(x, server.Name(), {PROGRAM_PATH}).client;
    const std::vector<std::string> floor = {FLOOR_PATH, std::to_string(client.width), std::to_string(client.height)};
    Measure(x, server.Name(), floor);

    std::vector<Figures> floorRuns, programRuns;
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run, runs);
        floorRuns.push_back(Measure(x, server.Name(), floor));
        programRuns.push_back(Measure(x, server.Name(), {PROGRAM_PATH}));
    }
    const double frameUs = FrameOnNullGlMicroseconds();

    const auto row = [&](const char* what, double Figures::*field, const char* unit, const char* target) {
        const double f = MedianOf(floorRuns, field), p = MedianOf(programRuns, field);
        std::printf("| %-38s | %9.2f %-3s | %9.2f %-3s | %6.2f | %-26s |\n", what, f, unit, p, unit,
            f > 0 ? p / f : 0.0, target);
        return std::pair{f, p};
    };
    std::printf(
        "Machine: %s, %ld cores; Xvfb + openbox, Mesa llvmpipe; client %dx%d; medians of %d alternating runs\n\n",
        CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN), client.width, client.height, runs);
    std::printf("| %-38s | %13s | %13s | %6s | %-26s |\n", "", "floor", "program", "ratio", "target");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(15, '-').c_str(),
        std::string(15, '-').c_str(), std::string(8, '-').c_str(), std::string(28, '-').c_str());
    const auto [floorFirst, programFirst] = row("time to first frame", &Figures::firstFrameMs, "ms", "<= 1.25 x floor");
    row("CPU time per paint (300 in a row)", &Figures::cpuPerPaintMs, "ms", "");
    const double programWall = row("wall time per paint (300 in a row)", &Figures::wallPerPaintMs, "ms", "").second;
    const double programIdle = row("CPU ticks over 5 s of idling", &Figures::idleTicks, "", "0").second;
    const auto [floorPeak, programPeak] = row("peak resident memory", &Figures::peakMiB, "MiB", "<= 1.3 x floor");
    const double share = 100 * frameUs / (programWall * 1000);
    std::printf(
        "| %-38s | %13s | %9.2f %-3s | %6s | %-26s |\n", "one frame on a do-nothing GL", "", frameUs, "us", "", "");
    std::printf("| %-38s | %13s | %9.2f %-3s | %6s | %-26s |\n", "  its share of the wall time per paint", "", share,
        "%", "", "< 2 %");

    std::printf("\nTargets: idle %s; own share of a frame %s; time to first frame %s; peak memory %s\n",
        Verdict(programIdle == 0), Verdict(share < 2), Verdict(programFirst <= 1.25 * floorFirst),
        Verdict(programPeak <= 1.3 * floorPeak));
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench: %s\n", error.what());
    return EXIT_FAILURE;
}
