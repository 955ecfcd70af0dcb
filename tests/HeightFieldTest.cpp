// The stock as the tool cuts it: the grid within its cell budget, the
// sweep of flat, ball and corner-radius tools along straight moves and arcs
// against an independent sweep made here, the hole a plunge cuts, the grid
// made coarser when the sweep's visits pass their budget (and kept for an
// ordinary program), and the tool's values the sweep needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HeightField.h"

namespace kvadrix::machine {
namespace {

TEST(HeightField, TakesTheRoundStepThatKeepsItWithinTheCellBudget) {
    struct Case {
        double width, depth;
        std::size_t budget;
        double step;
        std::size_t columns, rows;
    };
    const Case cases[] = {
        {100, 50, 5000, 1, 100, 50},
        {100, 50, 4999, 2, 50, 25},
        {100, 50, 20000, 0.5, 200, 100},
        {10.5, 3, 100, 1, 11, 3},        // the last column half a step wide
        {7, 3, 1, 10, 1, 1},             // 5 would take two cells
        {0.3, 0.2, 6, 0.1, 3, 2},
        {1000, 1000, 1000000, 1, 1000, 1000},
        {100, 50, 0, 100, 1, 1},         // no budget: one cell
    };
    for (const Case& c : cases) {
        Box stock{{-5, 10, -20}, {-5 + c.width, 10 + c.depth, 0}};
        HeightField field(stock, c.budget);
        std::string name = std::to_string(c.width) + " x " + std::to_string(c.depth) + " in " + std::to_string(c.budget);
        EXPECT_DOUBLE_EQ(c.step, field.step()) << name;
        EXPECT_EQ(c.columns, field.columns()) << name;
        EXPECT_EQ(c.rows, field.rows()) << name;
        double area = 0;
        for (std::size_t row = 0; row < field.rows(); ++row) {
            for (std::size_t column = 0; column < field.columns(); ++column) {
                area += field.area(column, row);
                EXPECT_EQ(0, field.height(column, row));
            }
        }
        EXPECT_NEAR(c.width * c.depth, area, 1e-9 * c.width * c.depth) << name;
        EXPECT_LT(field.centreX(field.columns() - 1), stock.max[kX]) << name;
        EXPECT_LT(field.centreY(field.rows() - 1), stock.max[kY]) << name;
        EXPECT_EQ(0, field.removedVolume()) << name;
    }
}

// --- the independent sweep: the tool set down at many points along each
// piece, its surface stamped on the cells around it.

enum class Shape { kFlat, kBall, kCorner };

struct ToolCase {
    Shape shape;
    double radius, cornerRadius;  // cornerRadius: kCorner only
    Cutter cutter() const {
        return {radius, shape == Shape::kFlat ? 0 : shape == Shape::kBall ? radius : cornerRadius};
    }
};

// How far above its tip the tool's surface is at `r` from its axis.
double surfaceAbove(const ToolCase& tool, double r) {
    switch (tool.shape) {
    case Shape::kFlat: return 0;
    case Shape::kBall: return tool.radius - std::sqrt(tool.radius * tool.radius - r * r);
    case Shape::kCorner: {
        double torusCentre = tool.radius - tool.cornerRadius;  // the corner's circle, off the axis
        if (r <= torusCentre) return 0;
        double out = r - torusCentre;
        return tool.cornerRadius - std::sqrt(tool.cornerRadius * tool.cornerRadius - out * out);
    }
    }
    return 0;
}

constexpr double kSampleSpacing = 0.0005;

std::vector<double> sampledSweep(const HeightField& field, const Box& stock, const std::vector<Move>& moves, const ToolCase& tool) {
    std::vector<double> heights(field.columns() * field.rows(), stock.top());
    auto cells = [&](double from, double to, double origin, std::size_t count) {
        long first = std::max(0L, long(std::floor((from - origin) / field.step())));
        long last = std::min(long(count) - 1, long(std::floor((to - origin) / field.step())));
        return std::pair(first, last);
    };
    auto stamp = [&](const Position& tip) {
        auto [firstColumn, lastColumn] = cells(tip.x - tool.radius, tip.x + tool.radius, stock.min[kX], field.columns());
        auto [firstRow, lastRow] = cells(tip.y - tool.radius, tip.y + tool.radius, stock.min[kY], field.rows());
        for (long row = firstRow; row <= lastRow; ++row) {
            for (long column = firstColumn; column <= lastColumn; ++column) {
                double r = std::hypot(field.centreX(std::size_t(column)) - tip.x, field.centreY(std::size_t(row)) - tip.y);
                if (r > tool.radius) continue;
                double& height = heights[std::size_t(row) * field.columns() + std::size_t(column)];
                height = std::max(stock.bottom(), std::min(height, tip.z + surfaceAbove(tool, r)));
            }
        }
    };
    for (const Move& move : moves) {
        for (std::size_t i = 1; i < move.path.size(); ++i) {
            const Position &a = move.path[i - 1], &b = move.path[i];
            int samples = std::max(1, int(std::ceil(distance(a, b) / kSampleSpacing)));
            for (int k = 0; k <= samples; ++k) {
                double t = double(k) / samples;
                stamp({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
            }
        }
    }
    return heights;
}

Move straight(Position from, Position to) {
    Move move;
    move.path = {from, to};
    move.feed = 500;
    return move;
}

// An arc's polyline about (30, 20) of `radius`, from `from` to `to`
// degrees in `pieces` chords, Z going linearly from `fromZ` to `toZ`.
Move arc(double radius, double from, double to, int pieces, double fromZ, double toZ) {
    Move move;
    move.feed = 500;
    for (int i = 0; i <= pieces; ++i) {
        double t = double(i) / pieces, angle = (from + (to - from) * t) * std::numbers::pi / 180;
        move.path.push_back({30 + radius * std::cos(angle), 20 + radius * std::sin(angle), fromZ + (toZ - fromZ) * t});
    }
    return move;
}

TEST(HeightField, AgreesWithAnIndependentSweep) {
    const Box stock{{0, 0, -10}, {60, 40, 0}};
    struct Case {
        const char* name;
        ToolCase tool;
        std::vector<Move> moves;
    };
    const ToolCase flat{Shape::kFlat, 3, 0}, ball{Shape::kBall, 3, 0}, corner{Shape::kCorner, 4, 1.5};
    const Case cases[] = {
        {"flat, straight across", flat, {straight({5, 20.3, -2}, {55, 20.3, -2})}},
        {"flat, ramping down from above the top", flat, {straight({5, 10.3, 0.5}, {55, 30.1, -4})}},
        {"flat, ramping up", flat, {straight({5, 30.1, -4}, {55, 10.3, 0.5})}},
        {"flat, an arc going down", flat, {arc(10, 90, 300, 30, 0, -4)}},
        {"ball, straight across", ball, {straight({3.1, 7.2, -2.5}, {57.3, 33.1, -2.5})}},
        {"ball, ramping down", ball, {straight({5, 30.3, -1}, {55, 12.2, -5})}},
        {"ball, ramping up steeply", ball, {straight({20, 20.3, -6}, {26, 20.3, 1})}},
        {"ball, a level arc", ball, {arc(12, 0, 180, 40, -3, -3)}},
        {"corner radius, straight across", corner, {straight({5, 5.3, -1.5}, {50, 35.2, -1.5})}},
        {"corner radius, ramping down", corner, {straight({5, 5.3, -0.5}, {50, 35.2, -6})}},
        {"corner radius, an arc going up", corner, {arc(12, 200, 20, 36, -5, -1)}},
        {"flat, cut below the bottom", flat, {straight({10, 10.3, -12}, {40, 10.3, -12})}},
        {"ball, crossing its own groove", ball,
         {straight({5, 20.3, -2}, {55, 20.3, -2}), straight({30.2, 3, -4}, {30.2, 37, -1})}},
    };
    for (const Case& c : cases) {
        HeightField field(stock, 2400);
        ASSERT_EQ(1, field.step());
        for (const Move& move : c.moves) field.cut(move, c.tool.cutter());
        std::vector<double> sampled = sampledSweep(field, stock, c.moves, c.tool);
        double sampledVolume = 0, worst = 0;
        for (std::size_t row = 0; row < field.rows(); ++row) {
            for (std::size_t column = 0; column < field.columns(); ++column) {
                double exact = field.height(column, row), near = sampled[row * field.columns() + column];
                // The samples find the lowest point or a little above it, never below.
                EXPECT_LE(exact, near + 1e-7) << c.name << " at column " << column << ", row " << row;
                worst = std::max(worst, near - exact);
                sampledVolume += (stock.top() - near) * field.area(column, row);
            }
        }
        EXPECT_LT(worst, 1e-3) << c.name;
        EXPECT_GT(field.removedVolume(), 0) << c.name;
        EXPECT_NEAR(sampledVolume, field.removedVolume(), 1e-3 * field.removedVolume()) << c.name;
    }
}

TEST(HeightField, APlungeCutsAHoleOfTheToolsDiameter) {
    const Box stock{{0, 0, -20}, {100, 50, 0}};
    struct Case {
        const char* name;
        ToolCase tool;
        double depth;  // where the tip goes down to
    };
    const Case cases[] = {
        {"flat", {Shape::kFlat, 5, 0}, -8},
        {"ball", {Shape::kBall, 5, 0}, -8},
        {"corner radius", {Shape::kCorner, 5, 2}, -8},
        {"flat through the bottom", {Shape::kFlat, 5, 0}, -30},
    };
    for (const Case& c : cases) {
        HeightField field(stock, 20000);
        ASSERT_EQ(0.5, field.step());
        field.cut(straight({50, 25, 5}, {50, 25, c.depth}), c.tool.cutter());
        std::size_t acrossCentre = 0;
        double volume = 0;
        for (std::size_t row = 0; row < field.rows(); ++row) {
            for (std::size_t column = 0; column < field.columns(); ++column) {
                double r = std::hypot(field.centreX(column) - 50, field.centreY(row) - 25);
                double expected = r > c.tool.radius ? 0 : std::max(stock.bottom(), c.depth + surfaceAbove(c.tool, r));
                EXPECT_NEAR(expected, field.height(column, row), 1e-12) << c.name << " at r = " << r;
                if (row == 49 && field.height(column, row) < 0) ++acrossCentre;
                volume += -expected * field.area(column, row);
            }
        }
        EXPECT_EQ(2 * c.tool.radius, double(acrossCentre) * field.step()) << c.name;
        EXPECT_DOUBLE_EQ(volume, field.removedVolume()) << c.name;
    }
}

// The visits the field may make: on each grid it has had, the budget and one
// piece more (at most every tile row, tile and cell), and the pieces' share.
std::size_t visitBound(std::size_t columns, std::size_t rows, std::size_t coarsenings, std::size_t pieces) {
    std::size_t bound = HeightField::kVisitsPerPiece * pieces;
    for (std::size_t grid = 0; grid <= coarsenings; ++grid) {
        bound += (HeightField::kVisitsPerCell + 3) * columns * rows;
        columns = (columns + 1) / 2, rows = (rows + 1) / 2;
    }
    return bound;
}

// A hole plunged on the fine grid, then a ball far wider than the stock
// across it, piece after piece: each would visit every cell; the grid is
// made coarser until a piece visits fewer cells than its share, and keeps
// what was cut (the hole, in the coarse cell over it).
TEST(HeightField, AToolWiderThanTheStockMakesTheGridCoarserWithinTheBound) {
    const Box stock{{0, 0, -10}, {100, 70, 0}};
    const Cutter ball{1000, 1000};
    HeightField field(stock, 7000);
    ASSERT_EQ(1, field.step());
    field.cut(straight({50.5, 35.5, 1}, {50.5, 35.5, -8}), Cutter{0.4, 0});
    const std::size_t pieces = 3000;
    std::vector<Move> moves;
    for (std::size_t i = 0; i < pieces; ++i) {
        moves.push_back(straight({i % 2 ? 100.0 : 0.0, double(i % 70), -1}, {i % 2 ? 0.0 : 100.0, double((i * 7) % 70), -1}));
        field.cut(moves.back(), ball);
    }
    EXPECT_EQ(pieces + 1, field.pieces());
    EXPECT_GE(field.coarsenings(), 1u);
    EXPECT_LE(field.visits(), visitBound(100, 70, field.coarsenings(), pieces + 1));
    EXPECT_LT(field.visits(), pieces * 100 * 70 / 8) << "far fewer than every cell on every piece";
    // The coarser grid still covers the box, its last column and row cut to it.
    EXPECT_EQ(double(std::size_t(1) << field.coarsenings()), field.step());
    EXPECT_EQ(std::ceil(100 / field.step()), double(field.columns()));
    EXPECT_EQ(std::ceil(70 / field.step()), double(field.rows()));
    double area = 0;
    std::size_t holes = 0;
    for (std::size_t row = 0; row < field.rows(); ++row) {
        for (std::size_t column = 0; column < field.columns(); ++column) {
            area += field.area(column, row);
            double height = field.height(column, row);
            bool underHole = column == std::size_t(50.5 / field.step()) && row == std::size_t(35.5 / field.step());
            if (underHole) {
                EXPECT_EQ(-8, height) << "the hole is kept";
                ++holes;
                continue;
            }
            // No higher than the lowest the ball came over the cell's centre
            // (its cells before a coarsening may have been cut lower).
            double lowest = stock.top();
            for (const Move& move : moves) {
                std::optional<double> z = lowestAbove(field.centreX(column), field.centreY(row), move.path[0], move.path[1], ball);
                if (z) lowest = std::min(lowest, *z);
            }
            EXPECT_LE(height, lowest + 1e-12) << "column " << column << ", row " << row;
            EXPECT_GE(height, -1) << "column " << column << ", row " << row;
        }
    }
    EXPECT_EQ(1u, holes);
    EXPECT_NEAR(100 * 70, area, 1e-9);
}

// Programs of many blocks on a grid of 120 by 120 cells of 5 mm: random
// long moves and arcs with a 10 mm ball, as a roughing program has them, and
// a 100 mm ball, 20 cells across, finishing a wavy surface along 1 mm chords.
// Each visits far more than the grid's share, but within the pieces' share:
// the grid and its step stay those of the box.
TEST(HeightField, AnOrdinaryProgramKeepsItsGrid) {
    const Box stock{{-300, -300, -60}, {300, 300, 0}};
    std::uint32_t seed = 1;
    auto random = [&](double from, double to) {
        seed = seed * 1664525u + 1013904223u;
        return from + (to - from) * double(seed >> 8) / double(1u << 24);
    };
    std::vector<Move> roughing;
    Position at{0, 0, 0};
    for (int block = 0; block < 20000; ++block) {
        Position to{random(-200, 200), random(-200, 200), block % 4 ? at.z : random(-50, 0)};
        if (block % 3) {
            roughing.push_back(straight(at, to));
        } else {  // an arc of 20 chords, 1 to 10 mm long
            roughing.push_back(arc(random(3, 30), random(0, 360), random(0, 360), 20, at.z, at.z));
            for (Position& point : roughing.back().path) point.x += at.x - 30, point.y += at.y - 20;
        }
        at = to;
    }
    std::vector<Move> finishing;
    for (int line = 0; line < 80; ++line) {
        Move move;
        double y = -100 + 2.5 * line;
        for (int i = 0; i <= 200; ++i) {
            double x = line % 2 ? 100.0 - i : -100.0 + i;
            move.path.push_back({x, y, -20 + 5 * std::sin(x / 50) * std::cos(y / 50)});
        }
        finishing.push_back(move);
    }
    struct Case {
        const char* name;
        Cutter cutter;
        const std::vector<Move>& moves;
    };
    const Case cases[] = {{"roughing, a 10 mm ball", {5, 5}, roughing}, {"finishing, a 100 mm ball", {50, 50}, finishing}};
    for (const Case& c : cases) {
        HeightField field(stock, std::size_t(1) << 14);
        ASSERT_EQ(5, field.step());
        for (const Move& move : c.moves) field.cut(move, c.cutter);
        EXPECT_GT(field.visits(), HeightField::kVisitsPerCell * field.columns() * field.rows()) << c.name;
        EXPECT_EQ(0u, field.coarsenings()) << c.name;
        EXPECT_EQ(5, field.step()) << c.name;
        EXPECT_EQ(120u, field.columns()) << c.name;
    }
}

TEST(HeightField, TakesTheCutterFromTheToolOrSaysWhatItLacks) {
    Machine machine;
    machine.number = 3;
    machine.tools = {
        {"T1", 10.0, ToolShape::kFlat, std::nullopt},
        {"T2", 6.0, ToolShape::kBall, std::nullopt},
        {"T3", 12.0, ToolShape::kCorner, 1.5},
        {"T4", std::nullopt, std::nullopt, std::nullopt},
        {"T5", 12.0, ToolShape::kCorner, std::nullopt},
    };
    struct Case {
        const char* tool;
        std::optional<Cutter> cutter;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"T1", Cutter{5, 0}, {}},
        {"T2", Cutter{3, 3}, {}},
        {"T3", Cutter{6, 1.5}, {}},
        {"T4", std::nullopt,
         {"не задан диаметр инструмента T4 (machine.3.tools.T4.diameter)", "не задана форма инструмента T4 (machine.3.tools.T4.shape)"}},
        {"T5", std::nullopt, {"не задан радиус на углу инструмента T5 (machine.3.tools.T5.corner_radius)"}},
        {"T9", std::nullopt, {"инструмента T9 нет в таблице инструментов (machine.3.tools.T9)"}},
    };
    for (const Case& c : cases) {
        CutterReading reading = cutterOf(machine.findTool(c.tool), c.tool, machine);
        ASSERT_EQ(c.cutter.has_value(), reading.cutter.has_value()) << c.tool;
        if (c.cutter) {
            EXPECT_EQ(c.cutter->radius, reading.cutter->radius) << c.tool;
            EXPECT_EQ(c.cutter->cornerRadius, reading.cutter->cornerRadius) << c.tool;
        }
        std::vector<std::string> said;
        for (const Missing& missing : reading.missing) said.push_back(describe(missing));
        EXPECT_EQ(c.missing, said) << c.tool;
    }
}

}  // namespace
}  // namespace kvadrix::machine
