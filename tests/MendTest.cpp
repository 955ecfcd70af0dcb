// The mends of kvadrix-check --fix, each on the smallest text that needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fix.h"
#include "Mend.h"

namespace kvadrix::check {
namespace {

using Lines = std::vector<std::string>;

// Numbers are rounded to thousandths and lose their trailing zeros, so 7.0710678 becomes 7.071.
// Machine 3 takes whole thousandths without a point: 12.345 becomes 12345. A negative value that
// rounds to zero must lose its sign too, as -0.0004 gives 0, while the tie 0.0005 goes up to
// 0.001.
TEST(Mend, NumbersInTheMachinesForm) {
    struct Case {
        double value;
        int machine;
        const char* text;
    };
    const Case cases[] = {
        {10, 1, "10"},          {7.0710678, 1, "7.071"}, {-3.5, 2, "-3.5"},
        {0.1000000015, 1, "0.1"}, {-0.0004, 1, "0"},     {0.0005, 2, "0.001"},
        {12.345, 3, "12345"},   {-0.5, 3, "-500"},       {60.0000001, 3, "60000"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, programNumber(c.value, c.machine)) << c.value << " machine " << c.machine;
}

TEST(Mend, LinesComeBackByteForByte) {
    // The texts cover no line at all, a last line without its end, mixed line ends and a lone CR,
    // which has to survive the round trip unmended.
    for (const char* text : {"", "\n", "G1 X1\r\nG1 X2\r\n\r\nX3", "X1\nX2\r\n", "X1\rX2\n", "%\n(a)\n\n"}) {
        EXPECT_EQ(text, joinLines(splitLines(text))) << text;
    }
    // With one line end of each kind in the text, the first one met decides.
    EXPECT_EQ(LineEnd::kCrLf, splitLines("X1\r\nX2\n").lineEnd);
    EXPECT_EQ(LineEnd::kLf, splitLines("X1\nX2\r\n").lineEnd);
    EXPECT_EQ(LineEnd::kCrLf, splitLines("X1\rX2").lineEnd);  // lone CRs only: the DOS line end
}

TEST(Mend, LoneCarriageReturnBecomesTheFilesLineEnd) {
    struct Case {
        const char* before;
        const char* after;
    };
    // The added line end is the file's own, LF in the second case. With lone CRs only it is CR LF,
    // and a CR that ends the text becomes a full line end.
    const Case cases[] = {
        {"X2\rX3\r\nX4\r\n", "X2\r\nX3\r\nX4\r\n"},
        {"X2\rX3\nX4\n", "X2\nX3\nX4\n"},
        {"X1\rX2\rX3", "X1\r\nX2\r\nX3"},
        {"X1\r", "X1\r\n"},
        {"X1\r\n", "X1\r\n"},
    };
    for (const Case& c : cases) {
        Program program = splitLines(c.before);
        std::vector<Line> lines;
        // Every line goes through replaceLine, also those without a CR. The result is gathered in
        // a separate vector because program.lines is being walked, and is put in place only after
        // the loop.
        for (const Line& line : program.lines) replaceLine(program, lines, line, splitAtCarriageReturns(line.text));
        // Origins count from 1, and both pieces of a split line keep the number of the line they
        // came from. The remainder keeps the index valid when there is a single line: 1 % 1 is 0.
        EXPECT_EQ(1, lines[1 % lines.size()].origin) << c.before;  // the line the CR ran into
        program.lines = lines;
        EXPECT_EQ(c.after, joinLines(program)) << c.before;
    }
}

TEST(Mend, CommentLetterLowerCased) {
    struct Case {
        const char* before;
        std::size_t at;
        const char* after;  // nullptr: nothing to mend
    };
    const Case cases[] = {
        {"(X AXIS) G1 Y5", 1, "(x AXIS) G1 Y5"},
        {"X5 ; I1 J2", 5, "X5 ; i1 J2"},
        {"X5 (unclosed G1", 13, "X5 (unclosed g1"},
        {"G1 X5 (a)", 3, nullptr},  // a word outside comments stays
        {"(x AXIS)", 1, nullptr},
        {"(X)", 7, nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(c.after != nullptr, lowerCommentLetter(text, c.at)) << c.before;
        EXPECT_EQ(c.after != nullptr ? c.after : c.before, text) << c.before;
    }
}

TEST(Mend, LongLinesFitOneBlock) {
    const std::string words = "N10 G1 X5 Y5 F100";
    const std::string many = "N10 M3 S1000 T1 " + std::string(80, 'M') + " G1 X5 Y5";
    struct Case {
        std::string name, before;
        Lines after;  // empty: cannot be made to fit
    };
    // The lengths are worked out to end at exactly 97. The 17 characters of words, the 3 of " ("
    // and ")" and 77 letters make 97. In the motion case "N1 ", 90 letters and " X 5" would also
    // fill 97, yet X moves to the second block because Y5 must not part from it.
    const Case cases[] = {
        {"a short line stays", words, {words}},
        {"the comment is cut from its end", words + " (" + std::string(100, 'c') + ")",
         {words + " (" + std::string(97 - words.size() - 3, 'c') + ")"}},
        {"the last comment first", "X1 (keep) ; " + std::string(100, 'c'),
         {"X1 (keep) ; " + std::string(85, 'c')}},
        {"an unclosed comment", "X1 (" + std::string(100, 'c'), {"X1 (" + std::string(93, 'c')}},
        {"split between words", many, {"N10 M3 S1000 T1 " + std::string(80, 'M'), "G1 X5 Y5"}},
        {"motion words stay in one block", "N1 " + std::string(90, 'M') + " X 5 Y5",
         {"N1 " + std::string(90, 'M'), "X 5 Y5"}},
        {"a word's own blanks are no place to cut", "G1 X" + std::string(100, ' ') + "5", {}},
        {"motion words would part", "G1 X5 " + std::string(90, 'M') + " Y5", {}},
        {"one word longer than a block", std::string(120, 'M'), {}},
    };
    for (const Case& c : cases) {
        Lines fitted = fitLine(c.before, 97);
        EXPECT_EQ(c.after, fitted) << c.name;
        for (const std::string& line : fitted) EXPECT_LE(line.size(), 97u) << c.name;
    }
    // A comment in UTF-8 is cut between characters; one in code page 866 between bytes.
    std::string utf8 = std::string(90, 'X') + "(\xd0\xb4\xd0\xb4\xd0\xb4\xd0\xb4)";
    // The bracket opens at byte 91, so five more bytes and the closing bracket would fit. Five
    // bytes would cut the third two-byte character in half, so only two characters stay.
    EXPECT_EQ(std::string(90, 'X') + "(\xd0\xb4\xd0\xb4)", fitLine(utf8, 97).front());
    std::string cp866 = std::string(90, 'X') + "(\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4)";
    // Here the bytes do not form UTF-8, each counts as a character, and all five that fit are
    // kept: 91 + 5 + 1 = 97.
    EXPECT_EQ(std::string(90, 'X') + "(\xa4\xa4\xa4\xa4\xa4)", fitLine(cp866, 97).front());
}

TEST(Mend, LinearMoveBeforePositioning) {
    struct Case {
        const char* before;
        const char* after;
    };
    // The G0 stays and a G1 is put somewhere ahead of it: behind N5 but before G90 in one case,
    // behind G17 in another. A G0 inside a comment does not count, and "N5G00X5" also gains the
    // blanks that part the new word from its neighbours.
    const Case cases[] = {
        {"G0 X5 Y5", "G1 G0 X5 Y5"},
        {"N5 G90 G0 X0 Y0", "N5 G1 G90 G0 X0 Y0"},
        {"N5G00X5", "N5 G1 G00X5"},
        {"XG0 Y5", nullptr},  // a blank after the bare X would give it a value
        {"(gO) G17 G0 X5", "(gO) G17 G1 G0 X5"},
        {"(G0) G0 X5", "(G0) G1 G0 X5"},
        {"G1 X5", nullptr},
        {"X5 Y5", nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(c.after != nullptr, insertLinearBeforePositioning(text)) << c.before;
        EXPECT_EQ(c.after != nullptr ? c.after : c.before, text) << c.before;
    }
}

// Positions and centre are absolute and in the same unit for every machine. Turning them into
// offsets or thousandths is left to the function under test.
ArcBlock arc(Position start, Position end, double centreX, double centreY, bool clockwise, int machine = 1) {
    return {start, end, centreX, centreY, clockwise, machine};
}

TEST(Mend, CarriedCentreIsWrittenOut) {
    struct Case {
        const char* before;
        ArcBlock block;
        const char* after;
    };
    const Case cases[] = {
        {"N7 X37.5 Y40 (next)", arc({60, 17.5, 0}, {37.5, 40, 0}, 60, 40, true), "N7 X37.5 Y40 I60 J40 (next)"},
        {"G3 X-10 Y0", arc({0, 10, 0}, {-10, 0, 0}, -10, 10, false, 2), "G3 X-10 Y0 I-10 J0"},
        {"X37500 Y40000 I60000", arc({60, 17.5, 0}, {37.5, 40, 0}, 60, 40, true, 3), "X37500 Y40000 J40000 I60000"},
        {"G2 Z-1 (DRILL)", arc({1, 0, 0}, {1, 0, -1}, 0, 0, true), "G2 Z-1 I0 J0 (DRILL)"},
        {"G2 X1 Y0 I0 J0", arc({0, 1, 0}, {1, 0, 0}, 0, 0, true), nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(c.after != nullptr, writeCentre(text, c.block)) << c.before;
        EXPECT_EQ(c.after != nullptr ? c.after : c.before, text) << c.before;
    }
}

TEST(Mend, ArcsSplitWhereTheyCrossAnAxis) {
    struct Case {
        const char* name;
        std::string before;
        ArcBlock block;
        Lines after;
    };
    const Position east{10, 0, 0}, north{0, 10, 0}, west{-10, 0, 0}, south{0, -10, 0};
    // The first piece keeps the block's other words, such as N10, F100, Z and the comment; later
    // pieces carry only the G word, their end and the centre. Equal start and end mean a whole
    // turn: from (3, 4) about the origin it meets four axis points at radius 5 and then returns,
    // making five pieces.
    const Case cases[] = {
        {"a quarter arc stays", "G3 X0 Y10 I0 J0", arc(east, north, 0, 0, false), {"G3 X0 Y10 I0 J0"}},
        {"half turn, other words stay in the first piece", "N10 G3 X-10 Y0 I0 J0 F100 (half)",
         arc(east, west, 0, 0, false),
         {"N10 G3 X0 Y10 I0 J0 F100 (half)", "G3 X-10 Y0 I0 J0"}},
        {"clockwise half turn", "G2 X0 Y-10 I0 J0", arc(north, south, 0, 0, true),
         {"G2 X10 Y0 I0 J0", "G2 X0 Y-10 I0 J0"}},
        {"across an axis", "G3 X8.66 Y5 I0 J0", arc({8.66, -5, 0}, {8.66, 5, 0}, 0, 0, false),
         {"G3 X10 Y0 I0 J0", "G3 X8.66 Y5 I0 J0"}},
        {"whole turn from an axis, centre carried", "X10 Y0", arc(east, east, 0, 0, true),
         {"X0 Y-10 I0 J0", "G2 X-10 Y0 I0 J0", "G2 X0 Y10 I0 J0", "G2 X10 Y0 I0 J0"}},
        {"whole turn inside a quadrant", "G3 X3 Y4 I0 J0", arc({3, 4, 0}, {3, 4, 0}, 0, 0, false),
         {"G3 X0 Y5 I0 J0", "G3 X-5 Y0 I0 J0", "G3 X0 Y-5 I0 J0", "G3 X5 Y0 I0 J0", "G3 X3 Y4 I0 J0"}},
        {"machine 2: offsets from each piece's start", "G3 X-10 Y0 I-10 J0", arc(east, west, 0, 0, false, 2),
         {"G3 X0 Y10 I-10 J0", "G3 X-10 Y0 I0 J-10"}},
        {"machine 3: thousandths", "G2 X60000 Y62500 I60000 J40000 Z-6000",
         arc({60, 17.5, 0}, {60, 62.5, -6}, 60, 40, true, 3),
         {"G2 X37500 Y40000 I60000 J40000 Z-6000", "G2 X60000 Y62500 I60000 J40000"}},
        {"the crossing rounded to the grid", "G3 X-1 Y1 I0 J0", arc({1, 1, 0}, {-1, 1, 0}, 0, 0, false),
         {"G3 X0 Y1.414 I0 J0", "G3 X-1 Y1 I0 J0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.after, splitArc(c.before, c.block)) << c.name;
}

// Pieces of arcs about centres on and off the grid, of every sweep: inside one
// quadrant each, and no piece's two radii more than 0.002 apart.
TEST(Mend, PiecesStayOnTheirCircle) {
    for (double centre : {0.0, 3.0004, -12.3456}) {
        for (double radius : {0.01, 0.7, 10.0, 999.9995}) {
            for (int step = 0; step < 64; ++step) {
                // The sweep grows by 0.27 radians a step and passes several full turns, so the
                // ends fall in every quadrant relative to the start.
                double from = step * 0.1, to = step * 0.37;
                Position start{centre + radius * std::cos(from), centre + radius * std::sin(from), 0};
                Position end{centre + radius * std::cos(to), centre + radius * std::sin(to), 0};
                // Both ends are rounded to thousandths, as a program would state them, which
                // leaves them slightly off the true circle.
                start = {std::round(start.x * 1000) / 1000, std::round(start.y * 1000) / 1000, 0};
                // Every eighth step takes the very same point as end, which makes the arc a whole
                // circle.
                end = step % 8 == 0 ? start : Position{std::round(end.x * 1000) / 1000, std::round(end.y * 1000) / 1000, 0};
                for (bool clockwise : {false, true}) {
                    ArcBlock block = arc(start, end, centre, centre, clockwise);
                    Position previous = start;
                    for (GridPoint point : quadrantCrossings(block)) {
                        double x = point.x / 1000.0 - centre, y = point.y / 1000.0 - centre;
                        double startRadius = std::hypot(previous.x - centre, previous.y - centre);
                        EXPECT_NEAR(startRadius, std::hypot(x, y), 0.002) << centre << " " << radius << " " << step;
                        // A crossing lies on the grid of thousandths while the centre may not: for
                        // centre 3.0004 the nearest grid value is 3.000, 0.0004 off the axis.
                        // Hence a little over one grid step is allowed.
                        EXPECT_TRUE(std::fabs(x) < 0.0011 || std::fabs(y) < 0.0011) << "on an axis";
                        // Each crossing is the start of the next piece, so radii are compared
                        // piece by piece and not with the arc's first point.
                        previous = {point.x / 1000.0, point.y / 1000.0, 0};
                    }
                }
            }
        }
    }
}

// An arc whose end is off its circle: each centre proposed for it, written
// into the block, makes an arc that converts within the tolerance on every
// machine, the way round and about the sweep it had.
TEST(Mend, ProposedCentresPutTheEndOnTheCircle) {
    struct Case {
        int machine;
        const char* program;  // line 2 is the arc
    };
    // In each program the start radius is 10 and the end radius differs: in the first, the end (6,
    // 8.2) is about 10.16 from the centre.
    const Case cases[] = {
        {1, "G1 X8 Y6 F100\nG3 X6 Y8.2 I0 J0\n"},
        {1, "G1 X6 Y8 F100\nG2 X8.1 Y6 I0 J0\n"},
        {2, "G1 X8 Y6 F100\nG3 X6 Y8.2 I-8 J-6\n"},  // the centre from the start
        {3, "G1 X8000 Y6000 F100\nG3 X6000 Y8100 I0 J0\n"},  // thousandths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<Finding> before = findingsOf(c.program, c.machine, false);
        auto mismatch = std::find_if(before.begin(), before.end(), [](const Finding& f) { return f.code == Code::kRadiusMismatch; });
        ASSERT_NE(mismatch, before.end());
        // This refers into the vector before, which must stay alive and unchanged through the
        // checks below.
        const ArcCheck& arc = *mismatch->arc;
        ArcBlock block{arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise, c.machine};
        std::vector<ProposedCentre> proposals = proposedCentres(block);
        // The first proposal keeps the start's radius, the second the end's.
        ASSERT_EQ(2u, proposals.size());
        EXPECT_TRUE(proposals[0].startRadius);
        EXPECT_NEAR(arc.startRadius, proposals[0].radius, 1e-9);
        EXPECT_NEAR(arc.endRadius, proposals[1].radius, 1e-9);
        for (const ProposedCentre& proposal : proposals) {
            SCOPED_TRACE(proposal.words);
            Program program = splitLines(c.program);
            std::string arcLine(program.lines[1].text);
            // Each proposal starts from a fresh copy of the block and of the line, so the first
            // one leaves nothing behind for the second.
            ArcBlock moved = block;
            moved.centreX = proposal.centreX;
            moved.centreY = proposal.centreY;
            ASSERT_TRUE(setCentre(arcLine, moved));
            EXPECT_NE(std::string::npos, arcLine.find(proposal.words)) << arcLine;
            // The first line must go along, since it gives the arc its start point.
            std::string mended = std::string(program.lines[0].text) + "\n" + arcLine + "\n";
            for (const Finding& f : findingsOf(mended, c.machine, false)) {
                EXPECT_NE(Code::kRadiusMismatch, f.code) << f.text;
                // A deviation may still be reported, but only within the limit.
                if (f.code == Code::kArcDeviation) {
                    EXPECT_LE(f.value, kDeviationLimit) << f.text;
                }
                if (!f.arc) continue;
                EXPECT_EQ(arc.clockwise, f.arc->clockwise);
                EXPECT_NEAR(arc.sweep, f.arc->sweep, 0.1);
            }
        }
    }
}

TEST(Mend, NoCentreIsProposedForAWholeCircle) {
    // With start and end the same point, both radii are equal about any centre, so there is no
    // mismatch that moving the centre could mend.
    ArcBlock circle{{10, 0, 0}, {10, 0, 0}, 0, 0, false, 1};
    EXPECT_TRUE(proposedCentres(circle).empty());
}

}  // namespace
}  // namespace kvadrix::check
