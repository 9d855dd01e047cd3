// The drawing, checked call by call against a recording GL.

#include "Unit1.h"
#include "platform/fpu.h"
#include "standins/recording_gl.h"
#include "standins/unbound_form.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Point {
    double x, y;
};
struct Colour {
    double r, g, b;
};

Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
Point operator*(double k, Point p) { return {k * p.x, k * p.y}; }
double Length(Point p) { return std::hypot(p.x, p.y); }
double Cross(Point p, Point q) { return p.x * q.y - p.y * q.x; }

std::ostream& operator<<(std::ostream& out, Point p) { return out << '(' << p.x << ", " << p.y << ')'; }
std::ostream& operator<<(std::ostream& out, const Colour& c)
{
    return out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

const Point P1{-0.8, -0.5}, P2{0.0, 0.9}, P3{0.8, -0.5};

// One drawing level of frac as it reaches the GL: the middle third A B of
// the edge painted over, then the bump drawn from A over its apex C to B,
// each corner in its own colour.
struct Bump {
    Colour erasing;
    Point a, b;
    Colour atA, atC, atB;
    Point from, c, to;
};

// A call out of place in the trace, or a value other than the drawing's.
struct Mismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Walks through the recorded calls in order and throws a Mismatch, naming
// the call, at the first one that is not what the drawing must have made.
class Trace {
public:
    Trace() : calls_(RecordedCalls()) {}

    const GlCall& Take(GlCall::Kind kind)
    {
        if (next_ == calls_.size())
            Fail(std::string("the trace ended where ") + Name(kind) + " was due");
        const GlCall& call = calls_[next_++];
        if (call.kind != kind)
            Fail(std::string(Name(call.kind)) + " where " + Name(kind) + " was due");
        return call;
    }

    Point TakeVertex()
    {
        const GlCall& call = Take(GlCall::Vertex);
        return {call.arg[0], call.arg[1]};
    }

    Colour TakeColour()
    {
        const GlCall& call = Take(GlCall::Color);
        return {call.arg[0], call.arg[1], call.arg[2]};
    }

    void TakeStripBegin()
    {
        if (Take(GlCall::Begin).bits != GL_LINE_STRIP)
            Fail("a primitive other than GL_LINE_STRIP");
    }

    // The two strips of one drawing level, read call by call.
    Bump TakeBump()
    {
        Bump bump{};
        TakeStripBegin();
        bump.erasing = TakeColour();
        bump.a = TakeVertex();
        bump.b = TakeVertex();
        Take(GlCall::End);
        TakeStripBegin();
        bump.atA = TakeColour();
        bump.from = TakeVertex();
        bump.atC = TakeColour();
        bump.c = TakeVertex();
        bump.atB = TakeColour();
        bump.to = TakeVertex();
        Take(GlCall::End);
        return bump;
    }

    void ExpectNear(Point seen, Point expected, const char* what)
    {
        if (!(Length(seen - expected) <= 1e-12))
            Fail(Describe(what, seen, expected));
    }

    // Colours reach the GL as floats: compare with what the float of the
    // expected value is, infinities exactly.
    void ExpectColour(Colour seen, Colour expected, const char* what)
    {
        auto same = [](double s, double e) {
            const auto asFloat = static_cast<float>(e);
            const double f = asFloat;
            return std::isinf(f) ? s == f : std::abs(s - f) <= 1e-6 * std::max(1.0, std::abs(f));
        };
        if (!same(seen.r, expected.r) || !same(seen.g, expected.g) || !same(seen.b, expected.b))
            Fail(Describe(what, seen, expected));
    }

    [[noreturn]] void Fail(const std::string& message) const
    {
        throw Mismatch(
            "after " + std::to_string(next_) + " calls" + (edge_.empty() ? "" : ", in " + edge_) + ": " + message);
    }

    bool AtEnd() const { return next_ == calls_.size(); }

    // How many edges were walked, and how many of them drew.
    int edges = 0;
    int drawingEdges = 0;

    // The calls frac(depth, side, p -> q) must have made, from the
    // construction's geometry: the middle third painted black, an
    // equilateral bump on it, on the side's side, its corners coloured by
    // the bump's size and place; then the same for A -> C, C -> B, P -> A
    // and B -> Q, in that order.
    void ExpectEdge(int depth, int side, Point p, Point q)
    {
        ++edges;
        if (depth <= 2)
            return;
        ++drawingEdges;
        std::ostringstream edge;
        edge << "frac(" << depth << ", " << side << ", " << p << " -> " << q << ")";
        edge_ = edge.str();

        const Bump bump = TakeBump();
        ExpectColour(bump.erasing, {0, 0, 0}, "erasing colour");
        ExpectNear(bump.a, p + (1.0 / 3) * (q - p), "A, a third of the way");
        ExpectNear(bump.b, p + (2.0 / 3) * (q - p), "B, two thirds of the way");
        ExpectNear(bump.from, bump.a, "bump starting at A");
        ExpectNear(bump.to, bump.b, "bump ending at B");

        const Point a = bump.a, b = bump.b, c = bump.c;
        const double third = Length(b - a);
        ExpectNear({Length(c - a), Length(c - b)}, {third, third}, "apex distances |AC|, |CB| equal to |AB|");
        // The apex rises to the left of the direction of travel for side -1,
        // to the right for +1.
        if (std::signbit(Cross(q - p, c - p)) != (side > 0))
            Fail(Describe("apex on the wrong side", c, {}));

        const double d = Length(q - p);
        const double h = third * std::sqrt(3.0) / 2;
        ExpectColour(bump.atA, {1 / h, 1, 1 / c.y}, "colour at A");
        ExpectColour(bump.atC, {1, 1 / c.x, 1 / c.y}, "colour at C");
        ExpectColour(bump.atB, {1 / d, 1 / d, 1}, "colour at B");

        ExpectEdge(depth - 1, side, a, c);
        ExpectEdge(depth - 1, side, c, b);
        ExpectEdge(depth - 1, side, p, a);
        ExpectEdge(depth - 1, side, b, q);
        edge_.clear();
    }

private:
    template <class T>
    static std::string Describe(const char* what, T seen, T expected)
    {
        std::ostringstream out;
        out.precision(17);
        out << what << ": " << seen << ", expected " << expected;
        return out.str();
    }

    const std::vector<GlCall>& calls_;
    std::size_t next_ = 0;
    // The edge whose calls are being read, for the messages.
    std::string edge_;
};

// Reads a trace as the given steps do, a mismatch becoming a failure that
// says where the trace went wrong.
template <class Steps>
::testing::AssertionResult Reads(Trace& trace, Steps steps)
{
    try {
        steps(trace);
        return ::testing::AssertionSuccess();
    } catch (const Mismatch& mismatch) {
        return ::testing::AssertionFailure() << mismatch.what();
    }
}

// The one drawing level a depth-3 frac makes, and nothing after it.
::testing::AssertionResult OneBump(Bump& bump)
{
    Trace trace;
    auto result = Reads(trace, [&](Trace& t) { bump = t.TakeBump(); });
    if (result && !trace.AtEnd())
        return ::testing::AssertionFailure() << "calls left over after the bump";
    return result;
}

// A form on stand-in handles, and an empty recording.
struct Recorded : ::testing::Test {
    void SetUp() override { ClearRecording(); }

    void Paint() { form.Paint(); }

    UnboundForm1 form;
};

struct DepthCase {
    int depth;
    int drawingCalls;
};

std::ostream& operator<<(std::ostream& out, const DepthCase& c) { return out << "depth " << c.depth; }

class FracDepth : public Recorded, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(FracDepth, DrawsDepthMinusTwoLevels)
{
    const DepthCase c = GetParam();
    form.frac(c.depth, -1, P3.x, P3.y, P1.x, P1.y);
    Trace trace;
    EXPECT_TRUE(Reads(trace, [&](Trace& t) { t.ExpectEdge(c.depth, -1, P3, P1); }));
    EXPECT_TRUE(trace.AtEnd()) << "calls left over after the edge's drawing";
    EXPECT_EQ(trace.drawingEdges, c.drawingCalls);
}

// Depth 0 would wrap round to 255 levels; it draws nothing, like 1 and 2.
INSTANTIATE_TEST_SUITE_P(Depths, FracDepth,
    ::testing::Values(DepthCase{0, 0}, DepthCase{1, 0}, DepthCase{2, 0}, DepthCase{3, 1}, DepthCase{4, 5},
        DepthCase{5, 21}, DepthCase{7, 341}),
    [](const auto& test) { return "depth" + std::to_string(test.param.depth); });

struct WorkedEdge {
    const char* name;
    Point p, q;
    Point a, c, b;
    Colour atA, atC, atB;
};

std::ostream& operator<<(std::ostream& out, const WorkedEdge& e) { return out << e.name << " edge"; }

class FracWorkedValues : public Recorded, public ::testing::WithParamInterface<WorkedEdge> {};

// One level on an edge of the triangle, against values worked out by hand.
TEST_P(FracWorkedValues, OneLevel)
{
    const WorkedEdge e = GetParam();
    form.frac(3, -1, e.p.x, e.p.y, e.q.x, e.q.y);
    Bump bump{};
    ASSERT_TRUE(OneBump(bump));
    const double tolerance = 5e-6;
    auto expectPoint = [&](Point seen, Point expected, const char* what) {
        EXPECT_NEAR(seen.x, expected.x, tolerance) << what;
        EXPECT_NEAR(seen.y, expected.y, tolerance) << what;
    };
    auto expectColour = [&](const Colour& seen, const Colour& expected, const char* what) {
        const double got[] = {seen.r, seen.g, seen.b};
        const double want[] = {expected.r, expected.g, expected.b};
        for (int i = 0; i < 3; ++i) {
            if (std::isinf(want[i]))
                EXPECT_EQ(got[i], want[i]) << what << ", component " << i;
            else
                EXPECT_NEAR(got[i], want[i], tolerance) << what << ", component " << i;
        }
    };
    expectPoint(bump.a, e.a, "A, erased from");
    expectPoint(bump.b, e.b, "B, erased to");
    expectColour(bump.atA, e.atA, "colour at A");
    expectPoint(bump.from, e.a, "A, the bump's start");
    expectColour(bump.atC, e.atC, "colour at C");
    expectPoint(bump.c, e.c, "C, the apex");
    expectColour(bump.atB, e.atB, "colour at B");
    expectPoint(bump.to, e.b, "B, the bump's end");
}

INSTANTIATE_TEST_SUITE_P(Edges, FracWorkedValues,
    ::testing::Values(
        // The bump points down, away from the triangle; cx is exactly +0.
        WorkedEdge{"bottom", P3, P1, {0.266667, -0.5}, {0.0, -0.961880}, {-0.266667, -0.5}, {2.165064, 1, -1.039630},
            {1, inf, -1.039630}, {0.625, 0.625, 1}},
        // Up and to the left of the edge.
        WorkedEdge{"left", P1, P2, {-0.533333, -0.033333}, {-0.804145, 0.430940}, {-0.266667, 0.433333},
            {2.148345, 1, 2.320508}, {1, -1.243557, 2.320508}, {0.620174, 0.620174, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

// Inside the triangle P1 P2 P3.
bool InsideTriangle(Point c)
{
    const Point corners[] = {P1, P2, P3};
    for (int i = 0; i < 3; ++i)
        if (Cross(corners[(i + 1) % 3] - corners[i], c - corners[i]) > 0)
            return false;
    return true;
}

TEST_F(Recorded, SidePlusOneTurnsTheBumpsInward)
{
    const Point edges[][2] = {{P1, P2}, {P2, P3}, {P3, P1}};
    for (const int turn : {-1, 1}) {
        for (const auto& edge : edges) {
            ClearRecording();
            form.frac(3, static_cast<std::int8_t>(turn), edge[0].x, edge[0].y, edge[1].x, edge[1].y);
            Bump bump{};
            ASSERT_TRUE(OneBump(bump)) << "side " << turn;
            EXPECT_EQ(InsideTriangle(bump.c), turn == 1) << "side " << turn << ", apex " << bump.c;
        }
    }
}

// The calls of one frame: bind the form's contexts, clear to black, the
// yellow triangle, its three edges refined from depth 7 on side -1, then
// present and release.
void ExpectFrame(Trace& trace, const UnboundForm1& form)
{
    const GlCall& bind = trace.Take(GlCall::MakeCurrent);
    if (bind.handle[0] != form.dc || bind.handle[1] != form.hrc)
        trace.Fail("the frame must bind the form's own contexts");
    const GlCall& clearColour = trace.Take(GlCall::ClearColor);
    if (clearColour.arg[0] != 0 || clearColour.arg[1] != 0 || clearColour.arg[2] != 0 || clearColour.arg[3] != 0)
        trace.Fail("clear colour is not black");
    trace.ExpectColour(trace.TakeColour(), {1, 1, 0}, "triangle colour");
    if (trace.Take(GlCall::Clear).bits != GL_COLOR_BUFFER_BIT)
        trace.Fail("clear of something other than the colour buffer");
    if (trace.Take(GlCall::LineWidth).arg[0] != 1)
        trace.Fail("line width is not 1");

    trace.TakeStripBegin();
    for (const Point corner : {P1, P2, P3, P1})
        trace.ExpectNear(trace.TakeVertex(), corner, "triangle corner");
    trace.Take(GlCall::End);

    trace.ExpectEdge(7, -1, P1, P2);
    trace.ExpectEdge(7, -1, P2, P3);
    trace.ExpectEdge(7, -1, P3, P1);

    if (trace.Take(GlCall::Swap).handle[0] != form.dc)
        trace.Fail("swap of another device context");
    const GlCall& release = trace.Take(GlCall::MakeCurrent);
    if (release.handle[0] || release.handle[1])
        trace.Fail("the frame must end by releasing the context");
    if (!trace.AtEnd())
        trace.Fail("calls after the context was released");
}

TEST_F(Recorded, FrameDrawsTheTriangleRefinesItsEdgesAndPresents)
{
    // Whatever an earlier frame or caller left in them, every frame sets
    // its own depth and side.
    depth = 3;
    side = 1;
    Paint();

    Trace trace;
    EXPECT_TRUE(Reads(trace, [&](Trace& t) { ExpectFrame(t, form); }));
    EXPECT_EQ(trace.edges, 4095) << "calls of frac";
    EXPECT_EQ(trace.drawingEdges, 1023) << "calls of frac that draw";
    EXPECT_EQ(depth, 7);
    EXPECT_EQ(side, -1);
}

TEST_F(Recorded, FrameCounts)
{
    Paint();
    int strips = 0, ends = 0, vertices = 0;
    for (const GlCall& call : RecordedCalls()) {
        strips += call.kind == GlCall::Begin;
        ends += call.kind == GlCall::End;
        vertices += call.kind == GlCall::Vertex;
    }
    EXPECT_EQ(strips, 2047);
    EXPECT_EQ(ends, 2047);
    EXPECT_EQ(vertices, 5119);
}

TEST_F(Recorded, FrameHasOneInfiniteColourComponentAndNoNaN)
{
    Paint();
    const auto& calls = RecordedCalls();
    int infinities = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != GlCall::Color)
            continue;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FALSE(std::isnan(calls[i].arg[k])) << "call " << i;
            if (!std::isinf(calls[i].arg[k]))
                continue;
            ++infinities;
            // +inf, in green, at the apex of the bottom edge's first bump.
            EXPECT_EQ(calls[i].arg[k], inf);
            EXPECT_EQ(k, 1);
            ASSERT_LT(i + 1, calls.size());
            EXPECT_STREQ(Name(calls[i + 1].kind), Name(GlCall::Vertex)) << "after the infinite colour";
            EXPECT_EQ(calls[i + 1].arg[0], 0.0);
            EXPECT_NEAR(calls[i + 1].arg[1], -0.961880, 5e-6);
        }
    }
    EXPECT_EQ(infinities, 1);
}

#if defined(_WIN32)
// Every trap but the inexact result's set, x87 and SSE alike, through the C
// runtime, as on Linux.
void TrapEveryException() { _control87(_EM_INEXACT, _MCW_EM); }
// Whether every exception is masked, as the C runtime reads the controls.
bool EveryExceptionMasked() { return (_control87(0, 0) & _MCW_EM) == _MCW_EM; }
#else
// Every trap but the inexact result's set.
void TrapEveryException() { feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW); }
// Whether every exception is masked.
bool EveryExceptionMasked() { return fegetexcept() == 0; }
#endif

// The frame divides by zero on purpose; with every trap set beforehand,
// masking must still let it run to the end.
TEST_F(Recorded, FrameRunsWithFloatingPointExceptionsMasked)
{
    std::fenv_t saved;
    std::fegetenv(&saved);
    TrapEveryException();
    MaskFloatingPointExceptions();
    EXPECT_TRUE(EveryExceptionMasked());
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    Paint();
    std::fesetenv(&saved);
    EXPECT_STREQ(Name(RecordedCalls().back().kind), Name(GlCall::MakeCurrent)) << "the frame's last call";
}

#if defined(__x86_64__) || defined(__i386__)
struct ControlRegisterCase {
    const char* name;
    unsigned (*read)();
    unsigned mask, expected;
};

std::ostream& operator<<(std::ostream& out, const ControlRegisterCase& c) { return out << c.name; }

// The SSE control and status register.
unsigned Mxcsr()
{
    unsigned mxcsr = 0;  // NOLINT(misc-const-correctness): the asm writes it
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}
#if defined(_WIN32) && defined(__i386__)
// The x87 control word.
unsigned X87ControlWord()
{
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
#endif

// The control registers as the machine holds them once the exceptions are
// masked, from every trap set.
const std::vector<ControlRegisterCase> controlRegisters = {
    // All six exceptions masked (bits 7-12), round to nearest (bits 13-14).
    {"Mxcsr", Mxcsr, 0x7F80, 0x1F80},
#if defined(_WIN32) && defined(__i386__)
    // As the Windows GL binding's start-up loads it, 0x133F: all masked,
    // 64-bit precision, round to nearest, and the infinity bit set. Bit 6 is
    // reserved: the processor reads it back set whatever was loaded.
    {"X87ControlWord", X87ControlWord, 0xFFBF, 0x133F},
#endif
};

class ControlRegisters : public ::testing::TestWithParam<ControlRegisterCase> {};

TEST_P(ControlRegisters, HoldEveryExceptionMaskedAndRoundToNearest)
{
    const ControlRegisterCase c = GetParam();
    std::fenv_t saved;
    std::fegetenv(&saved);
    TrapEveryException();
    MaskFloatingPointExceptions();
    const unsigned seen = c.read();
    std::fesetenv(&saved);
    EXPECT_EQ(seen & c.mask, c.expected) << std::hex << "0x" << seen;
}

INSTANTIATE_TEST_SUITE_P(Machine, ControlRegisters, ::testing::ValuesIn(controlRegisters),
    [](const auto& test) { return std::string(test.param.name); });
#else
// The SSE and x87 control registers are x86's own. Elsewhere (ARM) the masks
// and the rounding are read through the C library alone, by
// FrameRunsWithFloatingPointExceptionsMasked.
TEST(ControlRegisters, HoldEveryExceptionMaskedAndRoundToNearest)
{
    GTEST_SKIP() << "no x86 control registers on this machine; the C library's view of them is checked by "
                    "Recorded.FrameRunsWithFloatingPointExceptionsMasked";
}
#endif

}  // namespace
