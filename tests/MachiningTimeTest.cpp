// The machining time: small programs with their times worked out by hand
// (the feed and its limit, the rapid rate of each axis, acceleration, the
// exact stop at block ends), the values a time lacks, and the sums by tool,
// section and feed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MachiningTime.h"

namespace kvadrix::machine {
namespace {

Move cut(std::vector<Position> path, double feed, std::string_view tool = "T1") {
    Move move;
    move.path = std::move(path);
    move.feed = feed;
    move.tool = tool;
    return move;
}

Move rapid(std::vector<Position> path, std::string_view tool = "T1") {
    Move move = cut(std::move(path), 0, tool);
    move.positioning = true;
    return move;
}

// Rapid rates X 6000, Y 3000, Z 1500 mm/min (100, 50, 25 mm/s), feed limit
// 1200 mm/min (20 mm/s), no acceleration.
Machine plainMachine() {
    Machine machine;
    machine.number = 1;
    machine.rapid = {6000.0, 3000.0, 1500.0};
    machine.feedLimit = 1200;
    return machine;
}

// The same with accelerations X 500, Y 500, Z 250 mm/s².
Machine acceleratingMachine() {
    Machine machine = plainMachine();
    machine.acceleration = {500.0, 500.0, 250.0};
    return machine;
}

TEST(MachiningTime, IsWorkedOutByHandForSmallPrograms) {
    struct Case {
        const char* name;
        Machine machine;
        std::vector<Move> moves;
        double seconds;
    };
    const Case cases[] = {
        // --- the feed, capped at its limit
        {"100 mm at F600: 10 mm/s", plainMachine(), {cut({{0, 0, 0}, {100, 0, 0}}, 600)}, 10},
        {"100 mm at F3000, limit F1200: 20 mm/s", plainMachine(), {cut({{0, 0, 0}, {100, 0, 0}}, 3000)}, 5},
        {"a polyline's length: 10 + 10 mm at F600", plainMachine(), {cut({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 600)}, 2},
        {"a feed along Z: 5 mm at F300", plainMachine(), {cut({{0, 0, 0}, {0, 0, -5}}, 300)}, 1},
        // --- each axis at its own rapid rate, the slowest axis's time
        {"X 300 mm in 3 s, Y 100 mm in 2 s", plainMachine(), {rapid({{0, 0, 0}, {300, 100, 0}})}, 3},
        {"X 100 mm in 1 s, Y 100 mm in 2 s", plainMachine(), {rapid({{0, 0, 0}, {100, 100, 0}})}, 2},
        {"Z 50 mm alone at 25 mm/s", plainMachine(), {rapid({{0, 0, 50}, {0, 0, 0}})}, 2},
        {"along a polyline each axis sums its pieces: X 60 mm, Y 80 mm", plainMachine(),
         {rapid({{0, 0, 0}, {30, 40, 0}, {0, 80, 0}})}, 1.6},
        // --- acceleration: 100 mm/s reached after 10 mm at 500 mm/s²
        {"X 100 mm: 1 s at the rate, 0.2 s more to speed up and stop", acceleratingMachine(),
         {rapid({{0, 0, 0}, {100, 0, 0}})}, 1.2},
        {"X 10 mm never reaches the rate: 2 sqrt(10 / 500)", acceleratingMachine(),
         {rapid({{0, 0, 0}, {10, 0, 0}})}, 0.28284271247461906},
        {"X 100 mm in 1.2 s, Z 20 mm in 0.8 s + 0.1 s", acceleratingMachine(), {rapid({{0, 0, 0}, {100, 0, -20}})}, 1.2},
        {"Z 20 mm: 25 mm/s reached at 250 mm/s²", acceleratingMachine(), {rapid({{0, 0, 0}, {0, 0, -20}})}, 0.9},
        {"a cut of 50 mm along (0.6, 0.8): the path accelerates at min(500 / 0.6, 500 / 0.8) = 625",
         acceleratingMachine(), {cut({{0, 0, 0}, {30, 40, 0}}, 1200)}, 2.5 + 20.0 / 625},
        // --- exact stop: every block starts and ends at rest
        {"one block of 20 mm at F600: 2 s + 10 / 500 s", acceleratingMachine(), {cut({{0, 0, 0}, {20, 0, 0}}, 600)}, 2.02},
        {"two blocks of 10 mm each stop: 2 x (1 s + 10 / 500 s)", acceleratingMachine(),
         {cut({{0, 0, 0}, {10, 0, 0}}, 600), cut({{10, 0, 0}, {20, 0, 0}}, 600)}, 2.04},
        // --- an axis without an acceleration limits nothing
        {"Y without acceleration: 100 mm at 20 mm/s", [] {
             Machine machine = plainMachine();
             machine.acceleration[kX] = 500;
             return machine;
         }(),
         {cut({{0, 0, 0}, {0, 100, 0}}, 1200)}, 5},
        {"a move to where it is takes nothing", Machine{}, {cut({{5, 5, 5}, {5, 5, 5}}, 0), rapid({{5, 5, 5}, {5, 5, 5}})}, 0},
    };
    for (const Case& c : cases) {
        MachiningTime time = machiningTime(c.moves, c.machine);
        ASSERT_TRUE(time.total.seconds) << c.name;
        EXPECT_NEAR(c.seconds, *time.total.seconds, 1e-12) << c.name;
        EXPECT_TRUE(time.missing.empty()) << c.name;
    }
}

TEST(MachiningTime, SaysWhichValuesItLacks) {
    Machine noRapid = plainMachine();
    noRapid.rapid = {};
    Machine noZ = plainMachine();
    noZ.rapid[kZ].reset();
    Machine noFeedLimit = plainMachine();
    noFeedLimit.feedLimit.reset();
    struct Case {
        const char* name;
        Machine machine;
        Move move;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"Z without its rate", noZ, rapid({{0, 0, 50}, {0, 0, 0}}), {"не задана скорость ускоренного хода по Z (machine.1.rapid.z)"}},
        {"only the axes that move need a rate", noRapid, rapid({{0, 0, 0}, {10, 10, 0}}),
         {"не задана скорость ускоренного хода по X (machine.1.rapid.x)",
          "не задана скорость ускоренного хода по Y (machine.1.rapid.y)"}},
        {"X and Y with their rates, Z without", noZ, rapid({{0, 0, 0}, {10, 10, 0}}), {}},
        {"a cut without the feed limit", noFeedLimit, cut({{0, 0, 0}, {10, 0, 0}}, 600),
         {"не задана наибольшая подача (machine.1.feed_limit)"}},
        {"a cut without a feed", plainMachine(), cut({{0, 0, 0}, {10, 0, 0}}, 0), {"в программе не задана подача"}},
    };
    for (const Case& c : cases) {
        MoveTime time = moveTime(c.move, c.machine);
        std::vector<std::string> said;
        for (const Missing& missing : time.missing) said.push_back(describe(missing));
        EXPECT_EQ(c.missing, said) << c.name;
        EXPECT_EQ(c.missing.empty(), time.seconds.has_value()) << c.name;
    }
}

// Two sections of tool T1 and T2, safe Z 50: down in Z at 25 mm/s (1.8 s),
// into the stock at F300 (7 mm, 1.4 s), across at F600 (100 mm, 10 s), up
// (52 mm, 2.08 s); across at the safe Z (1 s), then T2 down, in and up.
std::vector<Move> twoSections() {
    return {
        rapid({{0, 0, 50}, {0, 0, 5}}),                      // 1.8, T1's section 1
        cut({{0, 0, 5}, {0, 0, -2}}, 300),                   // 1.4
        cut({{0, 0, -2}, {100, 0, -2}}, 600),                // 10
        rapid({{100, 0, -2}, {100, 0, 50}}),                 // 2.08: the retract ends the section
        rapid({{100, 0, 50}, {0, 0, 50}}),                   // 1, section 2
        rapid({{0, 0, 50}, {0, 0, 5}}, "T2"),                // 1.8
        cut({{0, 0, 5}, {0, 0, -2}}, 300, "T2"),             // 1.4
        rapid({{0, 0, -2}, {0, 0, 50}}, "T2"),               // 2.08
    };
}

TEST(MachiningTime, SumsByToolSectionAndFeedWithARunningTime) {
    Machine machine = plainMachine();
    machine.safeZ = 50;
    MachiningTime time = machiningTime(twoSections(), machine);
    const double running[] = {1.8, 3.2, 13.2, 15.28, 16.28, 18.08, 19.48, 21.56};
    ASSERT_EQ(std::size(running), time.running.size());
    for (std::size_t i = 0; i < time.running.size(); ++i) EXPECT_NEAR(running[i], time.running[i].value_or(-1), 1e-9) << i;
    EXPECT_NEAR(21.56, time.total.seconds.value_or(-1), 1e-9);
    EXPECT_NEAR(1.8 + 2.08 + 1 + 1.8 + 2.08, time.positioning.seconds.value_or(-1), 1e-9);

    ASSERT_EQ(2u, time.tools.size());
    EXPECT_EQ("T1", time.tools[0].tool);
    EXPECT_NEAR(16.28, time.tools[0].time.seconds.value_or(-1), 1e-9);
    EXPECT_EQ("T2", time.tools[1].tool);
    EXPECT_NEAR(5.28, time.tools[1].time.seconds.value_or(-1), 1e-9);

    ASSERT_EQ(2u, time.feeds.size());
    EXPECT_EQ(300, time.feeds[0].feed);
    EXPECT_NEAR(2.8, time.feeds[0].time.seconds.value_or(-1), 1e-9);
    EXPECT_EQ(600, time.feeds[1].feed);
    EXPECT_NEAR(10, time.feeds[1].time.seconds.value_or(-1), 1e-9);

    ASSERT_EQ(2u, time.sections.size());
    EXPECT_EQ(0u, time.sections[0].first);
    EXPECT_EQ(3u, time.sections[0].last);
    EXPECT_NEAR(15.28, time.sections[0].time.seconds.value_or(-1), 1e-9);
    EXPECT_EQ(4u, time.sections[1].first);
    EXPECT_EQ(7u, time.sections[1].last);
    EXPECT_NEAR(6.28, time.sections[1].time.seconds.value_or(-1), 1e-9);
    EXPECT_FALSE(time.sectionsMissing);
}

TEST(MachiningTime, KnowsNoSumThatAMissingValueEnters) {
    Machine noZ = plainMachine();
    noZ.rapid[kZ].reset();
    noZ.safeZ = 50;
    MachiningTime time = machiningTime(twoSections(), noZ);
    EXPECT_FALSE(time.total.seconds);
    for (const auto& running : time.running) EXPECT_FALSE(running);
    ASSERT_EQ(1u, time.missing.size());  // said once, however many moves lack it
    EXPECT_EQ(missingAxisValue(Needed::kRapid, 1, kZ), time.missing[0]);
    EXPECT_NEAR(10, time.feeds[1].time.seconds.value_or(-1), 1e-9);  // cutting needs no rapid rate
    EXPECT_FALSE(time.sections[1].time.seconds);

    Machine noSafeZ = plainMachine();
    MachiningTime unsectioned = machiningTime(twoSections(), noSafeZ);
    EXPECT_NEAR(21.56, unsectioned.total.seconds.value_or(-1), 1e-9);
    EXPECT_TRUE(unsectioned.sections.empty());
    EXPECT_EQ(missingValue(Needed::kSafeZ, 1), unsectioned.sectionsMissing);
    EXPECT_TRUE(unsectioned.missing.empty());
}

}  // namespace
}  // namespace kvadrix::machine
