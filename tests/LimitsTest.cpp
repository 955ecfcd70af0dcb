// The limits as geometry: the travel (an arc's middle included), a
// positioning move through the stock or across below the safe Z, a cut
// below the stock's bottom, and the stock box read from its text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Limits.h"

namespace kvadrix::machine {
namespace {

// Checks planned moves against a machine's travel limits and safe Z and against a box of stock,
// and the reading of that box from text. Each geometric test turns a polyline into a move, hands
// it to one check and compares the answer with positions or distances worked out by hand. The
// shared machine and stock are small round figures, so an expected value can be followed from the
// path alone. A check that lacks a limit it needs must name the missing value.
Move moveOf(std::vector<Position> path, bool positioning) {
    Move move;
    move.path = std::move(path);
    move.positioning = positioning;
    move.feed = positioning ? 0 : 500;
    return move;
}

// The polyline of an arc about (0, 0) of `radius` from `from` to `to`
// degrees, counter-clockwise, in `pieces` chords.
std::vector<Position> arc(double radius, double from, double to, int pieces, double z = 0) {
    std::vector<Position> path;
    // The loop includes both ends, so the path has pieces + 1 points. An arc from 48 to 132
    // degrees in 28 pieces steps by 3 degrees, which puts its top, 90 degrees, at index 14.
    for (int i = 0; i <= pieces; ++i) {
        double angle = (from + (to - from) * i / pieces) * std::numbers::pi / 180;
        path.push_back({radius * std::cos(angle), radius * std::sin(angle), z});
    }
    return path;
}

// Travel X -100 to 100, Y -50 to 50, Z -80 to 0; safe Z 50.
Machine travelled() {
    Machine machine;
    // The number 2 comes back in the missing values that the tests below expect, so the two must
    // change together.
    machine.number = 2;
    machine.travel = {Range{-100.0, 100.0}, Range{-50.0, 50.0}, Range{-80.0, 0.0}};
    machine.safeZ = 50;
    return machine;
}

TEST(Travel, NamesTheAxisAndHowFarPastItsLimitTheFarthestPointLies) {
    // `by` is a positive distance whichever limit is passed, `above` tells the maximum from the
    // minimum, and `point` is an index into the path.
    struct Excess {
        Axis axis;
        bool above;
        double by;
        std::size_t point;
    };
    struct Case {
        const char* name;
        std::vector<Position> path;
        std::vector<Excess> excesses;
    };
    // One excess is expected per axis, at its farthest point. In the three-axis case X goes to
    // -110, -130 and -120 against a minimum of -100, giving 30 at point 1 although point 0 is
    // already outside. The last case passes the limit by 1e-10 and must count as inside.
    const Case cases[] = {
        {"inside", {{0, 0, 0}, {100, -50, -80}}, {}},
        {"past X's maximum", {{0, 0, 0}, {120, 0, 0}}, {{kX, true, 20, 1}}},
        {"an arc whose ends are inside and whose middle is not", arc(60, 48, 132, 28), {{kY, true, 10, 14}}},
        {"below Z's minimum", {{0, 0, 0}, {0, 0, -90}}, {{kZ, false, 10, 1}}},
        {"past three axes, the farthest point of each",
         {{-110, 0, 0}, {-130, -70, 5}, {-120, -60, 1}},
         {{kX, false, 30, 1}, {kY, false, 20, 1}, {kZ, true, 5, 1}}},
        {"within a rounding of the limit", {{0, 0, 0}, {100.0000000001, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        TravelCheck check = outOfTravel(moveOf(c.path, false), travelled());
        EXPECT_TRUE(check.missing.empty()) << c.name;
        // The sizes have to agree before the loop, which indexes both lists by the same counter.
        // The order X, Y, Z is part of the expectation.
        ASSERT_EQ(c.excesses.size(), check.excesses.size()) << c.name;
        for (std::size_t i = 0; i < c.excesses.size(); ++i) {
            EXPECT_EQ(c.excesses[i].axis, check.excesses[i].axis) << c.name;
            EXPECT_EQ(c.excesses[i].above, check.excesses[i].above) << c.name;
            EXPECT_NEAR(c.excesses[i].by, check.excesses[i].by, 1e-9) << c.name;
            EXPECT_EQ(c.excesses[i].point, check.excesses[i].point) << c.name;
        }
    }
}

// A missing limit must neither hide the remaining ones nor be taken as zero. Y keeps its minimum
// of -50, so 70 raises no excess but -70 does, and Z with no limits accepts -900. The missing
// values are compared as a whole list, so their order counts: by axis, minimum before maximum.
TEST(Travel, ChecksTheLimitsItHasAndSaysWhichItLacks) {
    Machine machine = travelled();
    machine.travel[kY].max.reset();
    machine.travel[kZ] = {};
    TravelCheck check = outOfTravel(moveOf({{0, 0, 0}, {0, 70, -900}}, true), machine);
    EXPECT_TRUE(check.excesses.empty());
    std::vector<Missing> expected = {missingAxisValue(Needed::kTravelMax, 2, kY), missingAxisValue(Needed::kTravelMin, 2, kZ),
                                     missingAxisValue(Needed::kTravelMax, 2, kZ)};
    EXPECT_EQ(expected, check.missing);
    EXPECT_EQ(1u, outOfTravel(moveOf({{0, 0, 0}, {0, -70, 0}}, true), machine).excesses.size());
}

// The stock X 0 to 100, Y 0 to 50, Z -20 to 0.
constexpr Box kStock{{0, 0, -20}, {100, 50, 0}};

// The expected point is the first one along the path that lies in the stock below its top. For the
// move down across the top, Z falls 30 while X advances 60: at X0 it is still at Z5, and it
// reaches Z0 a third of the way along, at X10. A move that starts inside is reported at its start.
// Sliding along the top is allowed, but touching a side face below the top counts as entering.
TEST(Stock, APositioningMoveThroughItBelowItsTopIsFoundWhereItEnters) {
    struct Case {
        const char* name;
        std::vector<Position> path;
        bool positioning;
        std::optional<Position> enters;
    };
    const Case cases[] = {
        {"across above the top", {{-10, 25, 5}, {110, 25, 5}}, true, std::nullopt},
        {"along the top", {{-10, 25, 0}, {110, 25, 0}}, true, std::nullopt},
        {"beside it", {{-10, 60, -5}, {110, 60, -5}}, true, std::nullopt},
        {"short of it", {{-30, 25, -5}, {-1, 25, -5}}, true, std::nullopt},
        {"through it", {{-10, 25, -5}, {110, 25, -5}}, true, Position{0, 25, -5}},
        {"down into it from above", {{50, 25, 10}, {50, 25, -5}}, true, Position{50, 25, 0}},
        {"down across its top", {{-10, 25, 10}, {50, 25, -20}}, true, Position{10, 25, 0}},
        {"up out of it", {{50, 25, -5}, {50, 25, 10}}, true, Position{50, 25, -5}},
        {"into it on a polyline's second piece", {{-10, -10, -5}, {-10, 25, -5}, {20, 25, -5}}, true, Position{0, 25, -5}},
        {"to its side face", {{-10, 25, -5}, {0, 25, -5}}, true, Position{0, 25, -5}},
        {"a cut through it is no positioning", {{-10, 25, -5}, {110, 25, -5}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Position> enters = positioningIntoStock(moveOf(c.path, c.positioning), kStock);
        // Once both sides agree on whether there is a point, an empty result ends the case before
        // anything is dereferenced.
        ASSERT_EQ(c.enters.has_value(), enters.has_value()) << c.name;
        if (!enters) continue;
        EXPECT_NEAR(c.enters->x, enters->x, 1e-5) << c.name;
        EXPECT_NEAR(c.enters->y, enters->y, 1e-5) << c.name;
        EXPECT_NEAR(c.enters->z, enters->z, 1e-5) << c.name;
    }
}

// The deepest point decides: with the bottom at -20, a path through -25 and then -21 gives 5.
// Reaching -20 exactly is no excess, and a positioning move gets no answer here. The fallback of
// -1 makes an empty result fail the comparison.
TEST(Stock, ACutBelowItsBottomSaysHowFar) {
    EXPECT_EQ(std::nullopt, cutBelowStock(moveOf({{0, 0, 0}, {10, 0, -20}}, false), kStock));
    EXPECT_NEAR(5, cutBelowStock(moveOf({{0, 0, 0}, {10, 0, -25}, {20, 0, -21}}, false), kStock).value_or(-1), 1e-12);
    EXPECT_NEAR(0.75, cutBelowStock(moveOf(arc(10, 180, 360, 8, -20.75), false), kStock).value_or(-1), 1e-12);
    EXPECT_EQ(std::nullopt, cutBelowStock(moveOf({{0, 0, 0}, {0, 0, -25}}, true), kStock));
}

// Only movement across in X or Y counts, so a straight plunge from 50 to 5 is accepted, while the
// same descent combined with a move across reports 5. Travelling exactly at the safe Z of 50 is
// not below it.
TEST(SafeZ, APositioningMoveAcrossBelowItIsFound) {
    struct Case {
        const char* name;
        std::vector<Position> path;
        bool positioning;
        std::optional<double> lowest;
    };
    const Case cases[] = {
        {"across at the safe Z", {{0, 0, 50}, {100, 20, 50}}, true, std::nullopt},
        {"across above it", {{0, 0, 60}, {100, 20, 80}}, true, std::nullopt},
        {"across below it", {{0, 0, 49}, {100, 20, 49}}, true, 49},
        {"down while it moves across", {{0, 0, 50}, {10, 10, 5}}, true, 5},
        {"straight down below it", {{10, 10, 50}, {10, 10, 5}}, true, std::nullopt},
        {"down, then across on a polyline", {{0, 0, 50}, {0, 0, 5}, {10, 0, 5}}, true, 5},
        {"a cut across below it", {{0, 0, 5}, {10, 0, 5}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SafeZCheck check = positioningBelowSafeZ(moveOf(c.path, c.positioning), travelled());
        // Exact equality works here because each expected height is itself a coordinate of the
        // path.
        EXPECT_EQ(c.lowest, check.lowest) << c.name;
        EXPECT_FALSE(check.missing) << c.name;
    }
    // Without a safe Z there is no verdict: the lowest height stays empty and the missing value is
    // named instead.
    Machine unset = travelled();
    unset.safeZ.reset();
    SafeZCheck check = positioningBelowSafeZ(moveOf({{0, 0, 5}, {10, 0, 5}}, true), unset);
    EXPECT_FALSE(check.lowest);
    EXPECT_EQ(missingValue(Needed::kSafeZ, 2), check.missing);
}

TEST(Stock, IsReadFromItsTextOrRefusedSayingWhy) {
    struct Good {
        const char* text;
        Box box;
    };
    // The axes may come in any order and in lower case, with spaces around the commas, and numbers
    // may have fractions or exponents.
    const Good good[] = {
        {"X0:100,Y0:50,Z-20:0", kStock},
        {"Z-20:0, Y0:50 , X0:100", kStock},
        {"x0:100,y0:50,z-20:0", kStock},
        {"X-0.5:1e2,Y0:50.25,Z-20:-1.5", {{-0.5, 0, -20}, {100, 50.25, -1.5}}},
    };
    for (const Good& c : good) {
        StockReading reading = parseStock(c.text);
        // The box must exist before its corners are read; on failure the parser's own error is
        // printed.
        ASSERT_TRUE(reading.box) << c.text << ": " << reading.error;
        EXPECT_EQ(c.box.min, reading.box->min) << c.text;
        EXPECT_EQ(c.box.max, reading.box->max) << c.text;
        EXPECT_EQ("", reading.error);
    }
    const std::string form = "; ее задают как X<от>:<до>,Y<от>:<до>,Z<от>:<до>";
    struct Bad {
        const char* text;
        std::string error;
    };
    // Each message quotes the whole text, then gives one reason and the required form. A repeated
    // X is reported even though Z is missing too. Equal ends such as 5:5 are refused, since the
    // start must be less than the end. A trailing comma leaves an empty last part, hence the two
    // spaces before the dash.
    const Bad bad[] = {
        {"X0:100,Y0:50", "заготовка X0:100,Y0:50: нет размеров по Z" + form},
        {"X0:100,Y0:50,X0:50", "заготовка X0:100,Y0:50,X0:50: размеры по X заданы дважды" + form},
        {"X0:100,Y0:abc,Z-20:0",
         "заготовка X0:100,Y0:abc,Z-20:0: Y0:abc - не размеры по оси: нужны буква X, Y или Z, число, двоеточие и число" + form},
        {"X100:0,Y0:50,Z-20:0", "заготовка X100:0,Y0:50,Z-20:0: по X начало 100 не меньше конца 0" + form},
        {"X0:100,Y5:5,Z-20:0", "заготовка X0:100,Y5:5,Z-20:0: по Y начало 5 не меньше конца 5" + form},
        {"W0:1,Y0:50,Z-20:0",
         "заготовка W0:1,Y0:50,Z-20:0: W0:1 - не размеры по оси: нужны буква X, Y или Z, число, двоеточие и число" + form},
        {"X0:100,Y0:50,Z-20:0,",
         "заготовка X0:100,Y0:50,Z-20:0,:  - не размеры по оси: нужны буква X, Y или Z, число, двоеточие и число" + form},
        {"X0-100,Y0:50,Z-20:0",
         "заготовка X0-100,Y0:50,Z-20:0: X0-100 - не размеры по оси: нужны буква X, Y или Z, число, двоеточие и число" + form},
        {"X0:inf,Y0:50,Z-20:0",
         "заготовка X0:inf,Y0:50,Z-20:0: X0:inf - не размеры по оси: нужны буква X, Y или Z, число, двоеточие и число" + form},
    };
    for (const Bad& c : bad) {
        StockReading reading = parseStock(c.text);
        EXPECT_FALSE(reading.box) << c.text;
        EXPECT_EQ(c.error, reading.error);
    }
}

}  // namespace
}  // namespace kvadrix::machine
