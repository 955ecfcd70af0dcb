// kvadrix-check --fix in-process: each mend on its smallest part program,
// the programs that must not change, and arcs of every sweep on every machine
// and edition mended and measured against the path they were meant to cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "Conversion.h"
#include "Deviation.h"
#include "Diff.h"
#include "ObservedConversion.h"
#include "Fix.h"
#include "Proof.h"
#include "Run.h"

namespace kvadrix::check {
namespace {

bool hasCode(const std::vector<Finding>& findings, Code code) {
    for (const Finding& f : findings)
        if (f.code == code) return true;
    return false;
}

// Used only in failure messages: each finding becomes its line and code name, as "2:NAME ", so a
// failed case shows what was reported and where.
std::string codes(const std::vector<Finding>& findings) {
    std::string names;
    for (const Finding& f : findings) names += std::to_string(f.line) + ":" + codeName(f.code) + " ";
    return names;
}

// What --fix leaves to report, but the moves without a feed of these small programs.
std::vector<Finding> leftToMend(const std::vector<Finding>& findings) {
    std::vector<Finding> left;
    for (const Finding& f : findings)
        if (f.code != Code::kNoFeed) left.push_back(f);
    return left;
}

std::string repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

TEST(Fix, EachMendOnItsSmallestProgram) {
    struct Case {
        const char* name;
        int machine;
        std::string before, after;
        std::vector<Code> left;  // among what stays to report; empty: nothing does
    };
    const Case cases[] = {
        // --- arcs that deviate
        {"half turn", 1, "G1 X10 Y0\nG3 X-10 Y0 I0 J0\n", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG3 X-10 Y0 I0 J0\n", {}},
        {"whole turn, offsets from each start", 2, "G1 X10 Y0\r\nG2 X10 Y0 I-10 J0 F50\r\n",
         "G1 X10 Y0\r\nG2 X0 Y-10 I-10 J0 F50\r\nG2 X-10 Y0 I0 J10\r\nG2 X0 Y10 I10 J0\r\nG2 X10 Y0 I0 J-10\r\n", {}},
        {"across an axis in thousandths", 3, "G1 X8660 Y-5000\nG3 X8660 Y5000 I0 J0",
         "G1 X8660 Y-5000\nG3 X10000 Y0 I0 J0\nG3 X8660 Y5000 I0 J0", {}},
        // --- the other mends
        {"carried centre", 1, "G1 X0 Y10\nG2 X10 Y0 I0 J0\nX0 Y-10\n", "G1 X0 Y10\nG2 X10 Y0 I0 J0\nX0 Y-10 I0 J0\n", {}},
        {"word in a comment, and the one it hid", 1, "(X AXIS) G1 Y5\n", "(x AxIS) G1 Y5\n", {}},
        {"G0 in arc mode", 1, "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\n", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG1 G0 X0 Y20\n", {}},
        {"long comment", 1, "G1 X5 (" + std::string(100, 'c') + ")\n", "G1 X5 (" + std::string(89, 'c') + ")\n", {}},
        {"long line of words", 1, "N10 " + repeat("M8 ", 33) + "G1 X5\n", "N10 " + repeat("M8 ", 30) + "M8\nM8 M8 G1 X5\n", {}},
        {"a word longer than a block", 1, "N1 " + std::string(100, 'M') + " G1 X5\n",
         "N1 " + std::string(100, 'M') + " G1 X5\n", {Code::kLineSplit}},
        {"lone CR", 1, "G1 X1\rG1 X2\n", "G1 X1\nG1 X2\n", {}},
        // --- left as they are, only reported
        {"lower-case word", 1, "G1 x5\n", "G1 x5\n", {Code::kLowerCaseWord}},
        {"repeated word", 1, "G1 X5 X6\n", "G1 X5 X6\n", {Code::kRepeatedWord}},
        {"byte above 127", 1, "G1 X5 \xd0\x96\n", "G1 X5 \xd0\x96\n", {Code::kNonAscii}},
        {"out of reach", 2, "G1 X20000\n", "G1 X20000\n", {Code::kOutOfReach}},
        {"radius mismatch", 1, "G1 X10 Y0\nG3 X0 Y11 I0 J0\n", "G1 X10 Y0\nG3 X0 Y11 I0 J0\n", {Code::kRadiusMismatch}},
    };
    for (const Case& c : cases) {
        FixResult fix = fixProgram(c.before, c.machine, false);
        EXPECT_EQ(c.after, joinLines(fix.mended)) << c.name;
        EXPECT_EQ(c.left.empty(), leftToMend(fix.remaining).empty()) << c.name << ": " << codes(fix.remaining);
        for (Code code : c.left) EXPECT_TRUE(hasCode(fix.remaining, code)) << c.name << ": " << codes(fix.remaining);
        EXPECT_EQ(c.before != c.after, fix.changed()) << c.name;
        EXPECT_EQ(c.before != c.after, fix.mendedFindings > 0) << c.name;

        FixResult again = fixProgram(joinLines(fix.mended), c.machine, false);
        EXPECT_FALSE(again.changed()) << c.name << ": mending a mended program changes nothing";
    }
}

TEST(Fix, BundledExamplesStayAsTheyAre) {
    const std::pair<const char*, int> examples[] = {{"vf11-bracket.up", 1}, {"fcqv-plate.up", 2}, {"ma655-cover.up", 3}};
    for (auto [name, machine] : examples) {
        std::string program = test::readFile(std::filesystem::path(KVADRIX_EXAMPLES_DIR) / name);
        for (bool legacy : {false, true}) {
            FixResult fix = fixProgram(program, machine, legacy);
            EXPECT_EQ(program, joinLines(fix.mended)) << name;
            EXPECT_TRUE(leftToMend(fix.remaining).empty()) << name << ": " << codes(fix.remaining);
            EXPECT_EQ("", unifiedDiff(fix.original, fix.mended, "a", "b")) << name;
        }
    }
}

// The suffix goes before the last dot of the file name itself. A dot in a directory does not
// count, as "dir.d/part" shows, and a leading dot starts the name rather than an extension, so
// ".up" becomes ".up_fix".
TEST(Fix, FixedNames) {
    EXPECT_EQ("PART_fix.UP", fixedName("PART.UP"));
    EXPECT_EQ("dir/part_fix", fixedName("dir/part"));
    EXPECT_EQ("dir.d/part_fix", fixedName("dir.d/part"));
    EXPECT_EQ("a.b_fix.up", fixedName("a.b.up"));
    EXPECT_EQ(".up_fix", fixedName(".up"));
}

// The diff applied by patch(1) gives the mended program, line ends and a
// missing last line end included.
TEST(Fix, DiffAppliesToTheOriginal) {
    std::string program = "%\r\nN1 G1 X10 Y0\r\nN2\r\nN3\r\nN4\r\nN5\r\nN6\r\nN7\r\nN8 G3 X-10 Y0 I0 J0\r\nN9\r\n"
                          "N10\r\nN11\r\nG1 X1\rG1 X2\r\nN12 G1 X10 Y0\r\nN13 G2 X10 Y0 I0 J0";
    FixResult fix = fixProgram(program, 1, false);
    ASSERT_TRUE(fix.changed());
    test::TempDir dir;
    test::writeFile(dir.path() / "part.up", program);
    test::writeFile(dir.path() / "change.diff", unifiedDiff(fix.original, fix.mended, "part.up", "part_fix.up"));
    test::RunResult patched = test::runCommand("/usr/bin/patch", {"-s", "part.up", "change.diff"}, dir.path());
    ASSERT_EQ(0, patched.status) << patched.console << patched.errors;
    EXPECT_EQ(joinLines(fix.mended), test::readFile(dir.path() / "part.up"));
}

// What a fix costs: however a program is made, its fix converts it at most
// kMostConversions times, what it keeps holds its proof, and what a costly
// line leaves undone does not undo the mends beside it.
TEST(Fix, CostsAtMostItsConversions) {
    // Fuzz inputs: the first byte picks the machine.
    auto fuzzed = [](const char* name) {
        return test::readFile(std::filesystem::path(KVADRIX_MEND_REGRESSIONS_DIR) / name).substr(1);
    };
    const std::string farArcs = fuzzed("far-arcs-beside-a-g1-put-again-and-again");
    const std::string blamed = fuzzed("mends-blamed-one-a-proof");
    const std::string chain = "G1 Y1 F100 (" + repeat("X ", 45) + ")\n";  // each round uncovers the next X
    struct Case {
        const char* name;
        int machine;
        std::string program;
        std::string copyBegins;  // the mends beside the costly line
        bool cutShort;           // the conversions ran out
    };
    const Case cases[] = {
        // The rounds of a pass end at half of what is left; the next pass goes on from their copy.
        {"capitals in a comment, each read once the one before is lowered", 1, chain, "G1 Y1 F100 (x x", true},
        {"the same beside a lone CR", 1, "G1 X1\rG1 X2 F100\n" + chain, "G1 X1\nG1 X2 F100\nG1 Y1 F100 (X X", true},
        {"arcs of half a million points each and a G1 that never holds", 3, farArcs, farArcs.substr(0, 100), false},
        {"a proof that fails the last mend left, again and again", 3, blamed, blamed.substr(0, 10), true},
    };
    for (const Case& c : cases) {
        FixResult fix = fixProgram(c.program, c.machine, false);
        EXPECT_LE(fix.conversions, kMostConversions) << c.name;
        EXPECT_GT(fix.conversions, kMostConversions / 3) << c.name << ": no costly case";
        EXPECT_EQ(c.cutShort, fix.cutShort) << c.name;
        EXPECT_EQ(c.copyBegins, joinLines(fix.mended).substr(0, c.copyBegins.size())) << c.name;
        ProofJob job{&fix.original, &fix.mended, &fix.kinds, c.machine, false};
        if (fix.passes == 1) {
            EXPECT_EQ(std::set<long>{}, unprovenMends(job)) << c.name;
        }
    }
}

// --- arcs of every sweep

struct Arc {
    // Angles are in radians. The sweep is always given as a positive size, and the clockwise flag
    // decides whether it is added to the start angle or taken from it.
    double startAngle, sweep;
    bool clockwise;
};

constexpr double kCentreX = 20, kCentreY = -15;

// Rounds to three decimals, so 1.23456 becomes 1.235. Start and end are rounded separately, which
// leaves them slightly off the exact circle, as in a written part program.
double onGrid(double value) { return std::round(value * 1000) / 1000; }

// One part program: for every arc a straight move to its start, then the arc
// in the machine's own form.
std::string arcProgram(const std::vector<Arc>& arcs, double radius, int machine) {
    auto number = [machine](double value) { return programNumber(value, machine); };
    std::string program;
    for (const Arc& a : arcs) {
        double sx = onGrid(kCentreX + radius * std::cos(a.startAngle)), sy = onGrid(kCentreY + radius * std::sin(a.startAngle));
        double endAngle = a.startAngle + (a.clockwise ? -a.sweep : a.sweep);
        // The exact comparison holds because everySweep() builds its last sweep with the same
        // expression. A whole circle then copies its start as its end: computed through cosine and
        // sine, the end could round to a neighbouring thousandth and turn the circle into a tiny
        // arc.
        bool whole = a.sweep == 2 * std::numbers::pi;
        double ex = whole ? sx : onGrid(kCentreX + radius * std::cos(endAngle));
        double ey = whole ? sy : onGrid(kCentreY + radius * std::sin(endAngle));
        // Machine 2 takes the centre as an offset from the rounded start, the others as a
        // position. For radius 10 and start angle 0 the start is (30,-15), so machine 2 gets I-10
        // J0 and machine 1 gets I20 J-15.
        double i = machine == 2 ? kCentreX - sx : kCentreX, j = machine == 2 ? kCentreY - sy : kCentreY;
        program += "G1 X" + number(sx) + " Y" + number(sy) + "\n";
        program += std::string(a.clockwise ? "G2" : "G3") + " X" + number(ex) + " Y" + number(ey) + " I" + number(i) +
                   " J" + number(j) + "\n";
    }
    return program;
}

// Gives 8 starts by 14 sweeps by 2 directions, 224 arcs. Four starts lie on an axis through the
// centre and four between axes, so arcs begin, end and pass at the points where a split is made.
// The sweeps run from 0.05 radians to a whole circle.
std::vector<Arc> everySweep() {
    std::vector<Arc> arcs;
    const double pi = std::numbers::pi;
    for (double start : {0.0, pi / 2, pi, 3 * pi / 2, 0.3, 2.0, 4.0, 5.9}) {
        for (double sweep : {0.05, pi / 6, pi / 3, pi / 2, 2 * pi / 3, 0.9 * pi, pi, 7 * pi / 6, 4 * pi / 3, 3 * pi / 2,
                             5 * pi / 3, 11 * pi / 6, 1.99 * pi, 2 * pi}) {
            for (bool clockwise : {false, true}) arcs.push_back({start, sweep, clockwise});
        }
    }
    return arcs;
}

// The points of every block's GOTO/ records, by the line the block came from.
struct Polylines final : BlockObserver {
    // All bytes are kept, because a block's outputBegin and outputEnd count from the start of the
    // whole output, not from the block before.
    std::string output;
    std::map<long, std::vector<Point>> byLine;
    void recordWritten(std::string_view bytes) override { output += bytes; }
    void blockConverted(const BlockReport& block) override {
        std::string records = output.substr(block.outputBegin, block.outputEnd - block.outputBegin);
        // Takes only GOTO/ records and reads only their X and Y. FROM/ and SURFACE/ records are
        // passed over, so the centre of an arc is never mistaken for a point of the path.
        for (std::size_t at = records.find("GOTO/"); at != std::string::npos; at = records.find("GOTO/", at + 1)) {
            Point p;
            std::sscanf(records.c_str() + at, "GOTO/%lf,%lf", &p.x, &p.y);
            byLine[block.line].push_back(p);
        }
    }
};

Polylines convertedPaths(const std::string& program, int machine, bool legacy) {
    Polylines paths;
    test::convertForObserver(program, machine, legacy, paths);
    return paths;
}

std::vector<ArcCheck> programmedArcs(const std::string& program, int machine, bool legacy) {
    std::vector<ArcCheck> arcs;
    std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
    CheckJob job;
    job.input = input;
    job.machineNumber = machine;
    job.legacyEdition = legacy;
    // The findings are not wanted here, so they go to an empty callback; the arcs reach the vector
    // through onArc while checkProgram() runs.
    job.onFinding = [](const Finding&) {};
    job.onArc = [&arcs](const ArcCheck& arc) { arcs.push_back(arc); };
    checkProgram(job);
    std::fclose(input);
    return arcs;
}

// The mended program's path, piece by piece, against each mended arc of the
// original as the conversion reads it (its start, centre, direction, end).
void expectArcsFollowed(const std::string& program, const FixResult& fix, int machine, bool legacy, const std::string& where) {
    std::set<long> split;
    for (const MendNote& note : fix.mends())
        if (note.code == Code::kArcDeviation) split.insert(note.line);
    Polylines paths = convertedPaths(joinLines(fix.mended), machine, legacy);
    std::map<long, std::vector<Point>> byOrigin;
    for (const auto& [line, points] : paths.byLine) {
        std::vector<Point>& path = byOrigin[fix.mended.lines[std::size_t(line - 1)].origin];
        path.insert(path.end(), points.begin(), points.end());
    }
    for (const ArcCheck& arc : programmedArcs(program, machine, legacy)) {
        if (split.count(arc.line) == 0) continue;
        ArcDistance distance;
        distance.begin({{arc.start.x, arc.start.y}, {arc.end.x, arc.end.y}, {arc.centreX, arc.centreY}, arc.clockwise});
        for (Point p : byOrigin[arc.line]) distance.add(p);
        EXPECT_LE(distance.finish(), kDeviationLimit) << where << " line " << arc.line;
    }
}

TEST(Fix, ArcsOfEverySweepConvertAsProgrammed) {
    // Twelve programs in all: three machines, two editions and two radii, each with the full set
    // of sweeps.
    for (int machine : {1, 2, 3}) {
        for (bool legacy : {false, true}) {
            for (double radius : {10.0, 37.5}) {
                std::string program = arcProgram(everySweep(), radius, machine);
                FixResult fix = fixProgram(program, machine, legacy);
                std::string mended = joinLines(fix.mended);
                std::string where = "machine " + std::to_string(machine) + (legacy ? " legacy" : "") + " radius " +
                                    std::to_string(radius);
                // Two separate judgements: the checker must report no deviating arc in the mended
                // text, and the last step measures the converted points against the programmed
                // arcs without relying on its findings.
                EXPECT_FALSE(hasCode(findingsOf(mended, machine, legacy), Code::kArcDeviation)) << where;
                EXPECT_TRUE(leftToMend(fix.remaining).empty()) << where << ": " << codes(fix.remaining);
                EXPECT_TRUE(fix.refused.empty()) << where;
                expectArcsFollowed(program, fix, machine, legacy, where);
            }
        }
    }
}

// Programs where a mend would write motion the program never had: each is
// mended only as far as the conversion of the copy proves it, the rest is
// left as written with a warning, and the copy cuts what the program meant.
TEST(Fix, NeverInventsMotion) {
    struct Case {
        const char* name;
        int machine;
        std::string before;
        const char* after;             // nullptr: the copy is the program as it is
        std::vector<Code> refused;     // mends left undone, with a warning
    };
    const std::vector<Code> carriedCircle{Code::kArcDeviation, Code::kCentreCarried};
    const Case cases[] = {
        {"an end on an axis is not a split point", 2, "G1 X-0.896648 Y-7.366365\nG2 I4.500000 J7.794229 X12.603352 Y0.427864\n",
         "G1 X-0.896648 Y-7.366365\nG2 I4.500000 J7.794229 X-5.397 Y0.428\nG2 X3.603 Y9.428 I9 J0\n"
         "G2 X12.603352 Y0.427864 I0 J-9\n",
         {}},
        {"no word put beside a bare letter or into brackets", 1, "G1 X0 Y10 Z5 F100\nG2 I5 X10 Z[-10]\n", nullptr,
         carriedCircle},
        {"a retract in arc mode is no circle", 1, "G1 X0 Y0 F100\nG2 X5 Y5 I5 J0\nG0\nZ5\n", nullptr,
         {Code::kCentreCarried, Code::kArcRefused}},
        {"a lathe block with K is left alone", 1, "G1 X3.57071 Y0\nG02 Z-19.982 I3.57071 K-3.5\n", nullptr,
         {Code::kCentreCarried, Code::kArcRefused}},
        {"a radius mismatch is only reported", 1, "G1 X15 Y5\nG3 X10 Y5 I115 J5.001\n", nullptr, {Code::kArcDeviation}},
        // The line left as written for its G1 leaves its arc's findings too.
        {"a G1 that would change how the next line is read", 1, "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\nX0 Y30\n",
         nullptr,
         {Code::kArcDeviation, Code::kCentreCarried, Code::kPositioningArc, Code::kArcDeviation, Code::kCentreCarried}},
    };
    for (const Case& c : cases) {
        FixResult fix = fixProgram(c.before, c.machine, false);
        std::string copy = joinLines(fix.mended);
        EXPECT_EQ(c.after != nullptr ? c.after : c.before, copy) << c.name;
        std::vector<Code> refused;
        for (const MendNote& note : fix.refused) refused.push_back(note.code);
        EXPECT_EQ(c.refused, refused) << c.name;
        for (const MendNote& note : fix.refused) EXPECT_FALSE(note.text.empty()) << c.name;
        EXPECT_EQ(c.after != nullptr, !fix.kinds.empty()) << c.name;
        expectArcsFollowed(c.before, fix, c.machine, false, c.name);
        EXPECT_EQ(copy, joinLines(fixProgram(copy, c.machine, false).mended)) << c.name << ": mended again, it stays";
    }
}

// The proof itself: a mend whose pieces run another way, a G1 that does not
// make one straight move, and an unmended line that a mend changed.
TEST(Fix, ProofNamesEveryMendThatDoesNotHold) {
    struct Case {
        const char* name;
        std::string original, mended;
        std::vector<long> origins;  // of the mended lines
        MendKinds kinds;
        std::set<long> unproven;
    };
    const std::string half = "G1 X10 Y0\nG3 X-10 Y0 I0 J0\n";
    const std::string carried = "G1 X0 Y10\nG2 X10 Y0 I0 J0\nX0 Y-10\n";
    const Case cases[] = {
        {"a sound split", half, "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG3 X-10 Y0 I0 J0\n", {1, 2, 2}, {{2, kSplitArc}}, {}},
        {"pieces the other way round", half, "G1 X10 Y0\nG3 X0 Y-10 I0 J0\nG3 X-10 Y0 I0 J0\n", {1, 2, 2},
         {{2, kSplitArc}}, {2}},
        {"a piece off the circle", half, "G1 X10 Y0\nG3 X0 Y10.5 I0 J0\nG3 X-10 Y0 I0 J0\n", {1, 2, 2},
         {{2, kSplitArc}}, {2}},
        {"a G1 that makes the move", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\n",
         "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG1 G0 X0 Y20\n", {1, 2, 3}, {{3, kLinearMode}}, {}},
        {"a G1 that does not", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\n",
         "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG1 G0 X0 Y20 G2\n", {1, 2, 3}, {{3, kLinearMode}}, {3}},
        {"a centre written wrong", carried, "G1 X0 Y10\nG2 X10 Y0 I0 J0\nX0 Y-10 I0 J1\n", {1, 2, 3},
         {{3, kCentreWritten}}, {3}},
        {"a later line changed by a mend", carried, "G1 X0 Y10\nG2 X10 Y0 I0 J1\nX0 Y-10\n", {1, 2, 3},
         {{2, kCentreWritten}}, {2}},
        {"a comment made a comment", "(X5) G1 Y5\n", "(x5) G1 Y5\n", {1}, {{1, kCommentLetter}}, {}},
        {"a line end made a line end", "G1 X1\rG1 X2\n", "G1 X1\nG1 X2\n", {1, 1}, {{1, kCarriageReturnEnd}}, {}},
        // Whole circles write nothing: only where the next line starts shows the Z put in.
        {"a line fitted that leaves the tool elsewhere", "G3 X0 Y0 I0 J0 (" + std::string(90, 'c') + ")\nX0 Y0\n",
         "G3 X0 Y0 I0 J0 Z5 (c)\nX0 Y0\n", {1, 2}, {{1, kLineFitted}}, {1}},
        // A block ends at a NUL, inside a comment too: Z9 is read neither before nor after the mend.
        {"a comment made a comment before a NUL", std::string("G1 X1 (Y5\0) Z9\n", 15), std::string("G1 X1 (y5\0) Z9\n", 15),
         {1}, {{1, kCommentLetter}}, {}},
    };
    for (const Case& c : cases) {
        Program original = splitLines(c.original), mended = splitLines(c.mended);
        ASSERT_EQ(c.origins.size(), mended.lines.size()) << c.name;
        for (std::size_t k = 0; k < c.origins.size(); ++k) mended.lines[k].origin = c.origins[k];
        ProofJob job{&original, &mended, &c.kinds, 1, false};
        EXPECT_EQ(c.unproven, unprovenMends(job)) << c.name;
    }
}

}  // namespace
}  // namespace kvadrix::check
