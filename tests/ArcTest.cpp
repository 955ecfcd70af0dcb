#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <sstream>
#include <vector>

#include "Convert.h"
#include "Edition.h"

namespace kvadrix::test {
namespace {

constexpr double kHalfPi = kAngles.halfPi;
constexpr double kPi = kAngles.pi;
constexpr double kThreeHalfPi = kAngles.threeHalfPi;
constexpr double kTwoPi = kAngles.twoPi;

struct Point {
    double x, y;
};

// One arc block from `start` to `end`, given to a Decoder directly.
struct ArcRun {
    std::string surface;              // the SURFACE/ record
    std::vector<std::string> points;  // the GOTO/ records, the closing one last
    int result;
};

void placeArc(Decoder& d, int motionMode, Point start, Point end, Point centreWords, double z = 0) {
    d.motionMode = motionMode;
    d.prevX = start.x;
    d.prevY = start.y;
    d.curX = end.x;
    d.curY = end.y;
    d.curZ = z;
    d.centreI = centreWords.x;
    d.centreJ = centreWords.y;
}

ArcRun runArc(int machine, int motionMode, Point start, Point end, Point centreWords, double z = 0) {
    OutputCapture output;
    Decoder d;
    d.outputFile = output.stream;
    d.machineNumber = machine;
    placeArc(d, motionMode, start, end, centreWords, z);
    ArcRun run;
    run.result = machine == kMachineIncremental ? d.arcIncremental() : d.arcAbsolute();
    std::istringstream lines(records("3 3##\r\n      TOOLNO/\r\n" + output.text() + "      FINI"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("      SURFACE/", 0) == 0) run.surface = line.substr(14);
        if (line.rfind("      GOTO/", 0) == 0) run.points.push_back(line.substr(11));
    }
    return run;
}

struct QuarterCase {
    int motionMode;
    Point start, end;
    Point incrementalWords;  // I, J on machine 2; machines 1 and 3 give the centre (0, 0)
    int quadrant;
    double startAngle, endAngle;
};

// Quarter arcs of radius 10 about the origin, each 12 points and the closing point.
const QuarterCase kQuarterArcs[] = {
    {3, {10, 0}, {0, 10}, {-10, 0}, 1, 0, kHalfPi},
    {3, {0, 10}, {-10, 0}, {0, -10}, 2, kHalfPi, kPi},
    {3, {-10, 0}, {0, -10}, {10, 0}, 3, kPi, kThreeHalfPi},
    {3, {0, -10}, {10, 0}, {0, 10}, 4, kThreeHalfPi, kTwoPi},
    {2, {0, 10}, {10, 0}, {0, -10}, 1, kHalfPi, 0},
    {2, {-10, 0}, {0, 10}, {10, 0}, 2, kPi, kHalfPi},
    {2, {0, -10}, {-10, 0}, {0, 10}, 3, kThreeHalfPi, kPi},
    {2, {10, 0}, {0, -10}, {-10, 0}, 4, kTwoPi, kThreeHalfPi},
};

std::string where(const QuarterCase& c) {
    std::ostringstream text;
    text << (c.motionMode == 2 ? "G2" : "G3") << " from (" << c.start.x << ", " << c.start.y << ") to (" << c.end.x
         << ", " << c.end.y << ")";
    return text.str();
}

TEST(QuarterArcs, AbsoluteCentreResolvesByTheChord) {
    for (const QuarterCase& c : kQuarterArcs) {
        SCOPED_TRACE(where(c));
        Decoder d;
        placeArc(d, c.motionMode, c.start, c.end, {0, 0});
        ArcQuantities arc = d.absoluteArc();
        EXPECT_EQ(c.quadrant, selectQuadrant(c.motionMode, arc));
        ArcAngles angles = resolveQuadrant(c.motionMode, arc);
        EXPECT_EQ(c.startAngle, angles.startAngle);
        EXPECT_EQ(c.endAngle, angles.endAngle);

        // The same arc about (20, 20) resolves to the same angles.
        ArcRun shifted = runArc(1, c.motionMode, {c.start.x + 20, c.start.y + 20}, {c.end.x + 20, c.end.y + 20}, {20, 20});
        EXPECT_EQ(0, shifted.result);
        EXPECT_EQ(13u, shifted.points.size());
        EXPECT_EQ(c.motionMode == 2 ? "20.000,20.000,0.000,0.00,0.00,-1.00,10.000" : "20.000,20.000,0.000,0.00,0.00,1.00,10.000",
                  shifted.surface);
    }
}

TEST(QuarterArcs, IncrementalCentreResolvesWithTheSameTables) {
    for (const QuarterCase& c : kQuarterArcs) {
        SCOPED_TRACE(where(c));
        Decoder d;
        placeArc(d, c.motionMode, c.start, c.end, c.incrementalWords);
        ArcQuantities arc = d.incrementalArc();
        EXPECT_EQ(0, arc.centreX);
        EXPECT_EQ(0, arc.centreY);
        EXPECT_EQ(c.quadrant, selectQuadrant(c.motionMode, arc));
        ArcAngles angles = resolveQuadrant(c.motionMode, arc);
        EXPECT_EQ(c.startAngle, angles.startAngle);
        EXPECT_EQ(c.endAngle, angles.endAngle);

        ArcRun run = runArc(2, c.motionMode, c.start, c.end, c.incrementalWords);
        EXPECT_EQ(0, run.result);
        EXPECT_EQ(13u, run.points.size());
    }
}

TEST(QuarterArcs, PointsLieOnTheCircleOneStepApart) {
    ArcRun counterClockwise = runArc(1, 3, {10, 0}, {0, 10}, {0, 0});
    EXPECT_EQ("0.000,0.000,0.000,0.00,0.00,1.00,10.000", counterClockwise.surface);
    ASSERT_EQ(13u, counterClockwise.points.size());
    EXPECT_EQ("9.920,1.262,0.000", counterClockwise.points.front());
    EXPECT_EQ("9.682,2.503,0.000", counterClockwise.points[1]);
    EXPECT_EQ("0.526,9.986,0.000", counterClockwise.points[11]);
    EXPECT_EQ("0.000,10.000,0.000", counterClockwise.points.back());

    ArcRun clockwise = runArc(1, 2, {0, 10}, {10, 0}, {0, 0});
    EXPECT_EQ("0.000,0.000,0.000,0.00,0.00,-1.00,10.000", clockwise.surface);
    ASSERT_EQ(13u, clockwise.points.size());
    EXPECT_EQ("1.262,9.920,0.000", clockwise.points.front());
    EXPECT_EQ("10.000,0.000,0.000", clockwise.points.back());

    // Incremental: the first arc started from (30, 20) has its centre at (20, 20).
    ArcRun incremental = runArc(2, 3, {30, 20}, {20, 30}, {-10, 0});
    EXPECT_EQ("20.000,20.000,0.000,0.00,0.00,1.00,10.000", incremental.surface);
    ASSERT_EQ(13u, incremental.points.size());
    EXPECT_EQ("29.920,21.262,0.000", incremental.points.front());
}

struct EdgeCase {
    const char* name;
    int machine, motionMode;
    Point start, end, centreWords;
    double z;
    const char* surface;  // "" when the arc is refused
    std::size_t points;   // approximation points, the closing one not counted
    const char* closing;
};

TEST(ArcEdges, SweepFollowsTheResolvedAngles) {
    const EdgeCase cases[] = {
        // --- chords along an axis: the start point's place decides the quadrant
        {"G3 along +X from below the centre: fourth", 1, 3, {0, -10}, {0.05, -10}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,10.000", 0, "0.050,-10.000,0.000"},
        {"G3 along +X to below the centre: third", 1, 3, {-0.05, -10}, {0, -10}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,10.000", 0, "0.000,-10.000,0.000"},
        // --- arcs over more than a quadrant are not detected and get no points
        {"G2 half circle: start constant below full-precision end", 1, 2, {0, 10}, {0, -10}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,-1.00,10.000", 0, "0.000,-10.000,0.000"},
        {"G3 half circle: both angles 0", 1, 3, {10, 0}, {-10, 0}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,10.000", 0, "-10.000,0.000,0.000"},
        {"G3 half circle, incremental", 2, 3, {10, 0}, {-10, 0}, {-10, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,10.000", 0, "-10.000,0.000,0.000"},
        {"G3 across the +X axis, incremental", 2, 3, {8.66, -5}, {8.66, 5}, {-8.66, 5}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,10.000", 0, "8.660,5.000,0.000"},
        // --- degenerate centres and radii
        {"centre on the start point", 1, 3, {1, 1}, {2, 2}, {1, 1}, 0, "1.000,1.000,0.000,0.00,0.00,1.00,0.000", 0,
         "2.000,2.000,0.000"},
        {"zero offsets, incremental", 2, 3, {1, 1}, {2, 2}, {0, 0}, 0, "1.000,1.000,0.000,0.00,0.00,1.00,0.000", 0,
         "2.000,2.000,0.000"},
        {"end point on the centre, fixed end angle", 2, 3, {10, 0}, {0, 0}, {-10, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,10.000", 12, "0.000,0.000,0.000"},
        {"end point on the centre, no fixed angle", 1, 2, {0, 10}, {0, 0}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,-1.00,10.000", 0, "0.000,0.000,0.000"},
        {"radius 0.015: the step exceeds a quarter", 1, 3, {0.015, 0}, {0, 0.015}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,0.015", 0, "0.000,0.015,0.000"},
        {"radius 0.005: the step is NaN", 1, 3, {0.005, 0}, {0, 0.005}, {0, 0}, 0,
         "0.000,0.000,0.000,0.00,0.00,1.00,0.005", 0, "0.000,0.005,0.000"},
        // --- Z is the block's, on every point
        {"Z changes in the arc block", 1, 3, {10, 0}, {0, 10}, {0, 0}, 5, "0.000,0.000,5.000,0.00,0.00,1.00,10.000", 12,
         "0.000,10.000,5.000"},
        // --- a whole circle is refused and writes nothing
        {"whole circle G3", 1, 3, {10, 0}, {10, 0}, {0, 0}, 0, "", 0, ""},
        {"whole circle G2, incremental", 2, 2, {10, 0}, {10, 0}, {-10, 0}, 0, "", 0, ""},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArcRun run = runArc(c.machine, c.motionMode, c.start, c.end, c.centreWords, c.z);
        EXPECT_EQ(c.surface, run.surface);
        if (*c.surface == '\0') {
            EXPECT_TRUE(run.points.empty());
            EXPECT_EQ(c.machine == 2 ? (c.motionMode == 3 ? -21 : -22) : (c.motionMode == 3 ? -11 : -12), run.result);
            continue;
        }
        EXPECT_EQ(0, run.result);
        ASSERT_EQ(c.points + 1, run.points.size());
        EXPECT_EQ(c.closing, run.points.back());
        for (const std::string& point : run.points) EXPECT_EQ(std::to_string(c.z).substr(0, 5), point.substr(point.rfind(',') + 1));
    }
}

TEST(ArcEdges, AStepLandingExactlyOnTheEndAngleWritesNoPoint) {
    // The end angle reached by four steps of exactly the sweep's own step.
    const double radius = 10;
    const double step = std::fabs(2 * std::acos((radius - kChordTolerance) / radius));
    double end = 0;
    for (int i = 0; i < 4; ++i) end += step;
    OutputCapture output;
    Decoder d;
    d.outputFile = output.stream;
    d.motionMode = 3;
    d.sweepArc(0, 0, radius, 0, end);
    std::string text = output.text();
    int gotoCount = 0;
    for (std::size_t at = text.find("GOTO/"); at != std::string::npos; at = text.find("GOTO/", at + 1)) ++gotoCount;
    EXPECT_EQ(3 + 1, gotoCount);
}

TEST(ArcEdges, AHugeRadiusSweepEnds) {
    // A radius of about 1e15: the step rounds to zero and the running angle
    // would never move. The arc keeps its circle and its closing point.
    ArcRun run = runArc(1, 3, {1e15, 0}, {0, 1e15}, {0, 0});
    EXPECT_EQ("0.000,0.000,0.000,0.00,0.00,1.00,1000000000000000.000", run.surface);
    ASSERT_EQ(1u, run.points.size());
    EXPECT_EQ("0.000,1000000000000000.000,0.000", run.points.back());
}

TEST(ArcBlocks, FeedWarningAndCarriedOffsetsInAProgram) {
    // A refused arc: its feed, the warning with the block's text, no record,
    // and the next move starts from its end point.
    Conversion refused = convert("G1 X10 Y0\nG2 X10 Y0 I0 J0 F200 (full circle)\nG1 X20\n", 1);
    EXPECT_EQ("      FROM/10.000,0.000,0.000\n      FEDRAT/200.0\n      GOTO/20.000,0.000,0.000\n", records(refused.output));
    EXPECT_EQ("\nВнимание!!! Окружность не разбита на четверти!!!\nG2 X10 Y0 I0 J0 F200 (full circle)\n"
              "Полученный файл использовать нельзя!!!\n\n",
              refused.console);

    // An accepted arc: the feed comes before the circle, and nothing is said.
    Conversion accepted = convert("G3 X0 Y10 I0 J0 F150\n", 1);
    EXPECT_EQ(0u, records(accepted.output).find("      FEDRAT/150.0\n      SURFACE/"));
    EXPECT_EQ("", accepted.console);

    // Machine 2 reuses the last offsets from the new start point: centre (-10, 10).
    Conversion carried = convert("G1 X10 Y0\nG3 X0 Y10 I-10 J0\nX-10 Y0\n", 2);
    std::string text = records(carried.output);
    EXPECT_NE(std::string::npos, text.find("      SURFACE/-10.000,10.000,0.000,0.00,0.00,1.00,10.000\n"
                                           "      GOTO/-10.000,0.000,0.000\n"))
        << text;
}

TEST(ArcBlocks, ReportArcErrorSpeaksOnlyForTheFourCodes) {
    for (int code : {-11, -12, -21, -22, 0, -1, -13, 11, 21}) {
        ConsoleCapture console;
        Decoder d;
        d.warnings = &console.sink;
        std::strcpy(d.blockEcho, "G3 X1\n");
        d.reportArcError(ArcError(code));
        bool warned = code == -11 || code == -12 || code == -21 || code == -22;
        EXPECT_EQ(warned, console.text().find("G3 X1\n") != std::string::npos) << code;
    }
}

}  // namespace
}  // namespace kvadrix::test

namespace kvadrix::test {
namespace {

// An output that takes `capacity` bytes and then fails like a full disk.
struct FullDisk {
    std::size_t capacity;
    std::size_t offered = 0;
    int writes = 0;
};

ssize_t writeToFullDisk(void* cookie, const char*, size_t size) {
    auto* disk = static_cast<FullDisk*>(cookie);
    ++disk->writes;
    disk->offered += size;
    if (disk->offered > disk->capacity) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

TEST(ArcBlocks, AFullDiskEndsTheConversion) {
    // A radius of 1e12 asks for millions of points; once the output has
    // failed, none of them is computed any more.
    FullDisk disk{4096};
    cookie_io_functions_t functions{nullptr, writeToFullDisk, nullptr, nullptr};
    std::FILE* output = fopencookie(&disk, "w", functions);
    std::setvbuf(output, nullptr, _IOFBF, 1024);
    std::FILE* input = std::tmpfile();
    std::fputs("G1 X1000000000000 Y0\nG3 X0 Y1000000000000 I0 J0\nG1 X5\nX6\n", input);
    std::rewind(input);
    Decoder d;
    d.inputFile = input;
    d.outputFile = output;
    d.machineNumber = 1;
    d.run();
    EXPECT_TRUE(std::ferror(output));
    EXPECT_LT(disk.writes, 16);
    std::fclose(input);
    std::fclose(output);
}

}  // namespace
}  // namespace kvadrix::test
