// What the review page gathers from a conversion: every block and its line,
// the points of its records, and a large program thinned to its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Conversion.h"
#include "ObservedConversion.h"
#include "Page.h"

namespace kvadrix::test {
namespace {

using plot::PathRecorder;

PathRecorder record(const std::string& program, int machine, plot::PageLimits limits = {}) {
    PathRecorder path(limits);
    convertForObserver(program, machine, false, path);
    return path;
}

std::size_t kind(const PathRecorder& path, std::uint8_t which) {
    std::size_t count = 0;
    for (std::uint8_t k : path.pointKinds) count += k == which;
    return count;
}

TEST(PageData, EveryBlockWithItsLinePointsAndRecords) {
    // A feed alone, a move, a G0 move, a quarter arc, a refused whole circle, a comment line.
    PathRecorder path = record("F100\nG1 X10 Y0\nG0 X10 Y10\nG3 X0 Y20 I0 J10\nG2 X0 Y20 I0 J10\n(end)\n", 1);
    ASSERT_EQ(6u, path.lines.size());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i + 1, path.lines[i]);
    // Points: FROM/ of line 2, GOTO/ of line 3, the arc's points and its closing point.
    EXPECT_EQ(0, path.pointEnds[0]);
    EXPECT_EQ(1, path.pointEnds[1]);
    EXPECT_EQ(2, path.pointEnds[2]);
    EXPECT_EQ(path.pointEnds[3], path.pointEnds[5]);
    EXPECT_EQ(path.pointRecords, path.pointKinds.size());
    EXPECT_EQ(1u, kind(path, PathRecorder::kPointClosing));
    EXPECT_EQ(std::size_t(path.pointEnds[3] - path.pointEnds[2] - 1), kind(path, PathRecorder::kPointArc));
    EXPECT_EQ((std::vector<double>{0, 20, 0}), std::vector<double>(path.pointXYZ.end() - 3, path.pointXYZ.end()));
    EXPECT_TRUE(path.flags[2] & PathRecorder::kBlockPositioning);
    EXPECT_TRUE(path.flags[3] & PathRecorder::kBlockArc);
    EXPECT_TRUE(path.flags[4] & PathRecorder::kBlockRefused);
    EXPECT_FALSE(path.flags[5] & PathRecorder::kBlockMoved);
    EXPECT_TRUE(std::isnan(path.feeds[0]) == false && path.feeds[0] == 100);
    ASSERT_EQ(1u, path.circleBlocks.size());
    EXPECT_EQ(3, path.circleBlocks[0]);
    EXPECT_EQ((std::vector<float>{0, 10, 10}), path.circles);
    // The records' text, one a line, block by block.
    EXPECT_EQ("FEDRAT/100.0\n", path.recordText.substr(0, path.recordEnds[0]));
    EXPECT_EQ("FROM/10.000,0.000,0.000\n", path.recordText.substr(path.recordEnds[0], path.recordEnds[1] - path.recordEnds[0]));
    EXPECT_EQ(path.recordEnds[3], path.recordEnds[5]);
    EXPECT_EQ(0.0 + path.pointKinds.size() - 2 + 1, path.recordCounts[3]);  // SURFACE/ and every GOTO/ of the arc
    EXPECT_EQ(0.0, path.thinningStep);
}

// Arcs of radius 400 and straight moves: thinned, the closing points and
// every straight move stay, and the records' text stops at its limit.
TEST(PageData, ALargeProgramIsThinnedToItsLimits) {
    std::string program;
    for (int i = 0; i < 200; ++i) {
        int y = i * 10;
        program += "G1 X0 Y" + std::to_string(y) + "\nG2 X400 Y" + std::to_string(y + 400) + " I400 J" + std::to_string(y) + "\n";
    }
    PathRecorder full = record(program, 1);
    plot::PageLimits limits{2000, 4096};
    PathRecorder thin = record(program, 1, limits);
    EXPECT_EQ(full.pointRecords, thin.pointRecords);
    EXPECT_GT(full.pointKinds.size(), 4 * limits.points);
    EXPECT_LE(thin.pointKinds.size(), limits.points);
    EXPECT_GT(thin.thinningStep, 0);
    EXPECT_EQ(200u, kind(thin, PathRecorder::kPointClosing));
    EXPECT_EQ(200u, kind(thin, PathRecorder::kPointMove));
    EXPECT_TRUE(thin.flags[1] & PathRecorder::kBlockThinned);
    // Every arc point kept is at least a step from the point kept before it.
    for (std::size_t i = 1; i < thin.pointKinds.size(); ++i) {
        if (thin.pointKinds[i] != PathRecorder::kPointArc) continue;
        double dx = thin.pointXYZ[3 * i] - thin.pointXYZ[3 * i - 3], dy = thin.pointXYZ[3 * i + 1] - thin.pointXYZ[3 * i - 2];
        EXPECT_GE(std::hypot(dx, dy), thin.thinningStep) << i;
    }
    EXPECT_LE(thin.recordText.size(), limits.recordBytes);
    EXPECT_EQ(full.recordText.substr(0, thin.recordText.size()), thin.recordText);
    EXPECT_EQ(full.recordCounts, thin.recordCounts);
}

}  // namespace
}  // namespace kvadrix::test
