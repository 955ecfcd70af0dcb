// The stock as the tool cuts it: a height field, one height a cell of a
// square grid over the stock box's X and Y, each cell starting at the
// stock's top. Every move lowers the cells the tool passes over to the
// tool's lowest point above each cell's centre, swept along each straight
// piece of the move's path (an arc: the chords of its polyline), for a flat
// end, a ball end or a corner radius; never below the stock's bottom. The
// removed volume is the sum over the cells of what was taken off them.
//
// The grid's step is the smallest of 1, 2 and 5 times a power of ten that
// keeps the grid within the cell budget given; the last column and row are
// cut to the box. A cell's height is the exact lowest point of the swept
// tool above its centre, so what is finer than the step is not seen.
//
// The work is bounded: a straight piece visits the cells of a band about its
// XY path, as wide as the tool and a cell more on either side, at most every
// cell of the grid, so a move of n pieces costs at most n times the cell
// budget visits. Most cost a comparison: the cells are kept in tiles of 8 by
// 8 with the highest of each, and a tile, or a cell, no higher than the
// piece's lowest point is passed over, since the tool cannot take it lower.
// A cell the tool may lower costs a few operations (a corner-radius tool on
// a piece that climbs or descends: a search of 64 steps). Moves are cut as
// they come: the field keeps nothing of them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "MachineProfile.h"
#include "Moves.h"
#include "Stock.h"

namespace kvadrix::machine {

// A tool's cutting end as the sweep needs it: its radius and the radius of
// the rounding at its rim (0 a flat end, the radius a ball end).
struct Cutter {
    double radius = 0;
    double cornerRadius = 0;

    // How far above its tip the tool's surface is at `distance` from its axis
    // (distance at most the radius).
    double heightAt(double distance) const;
};

struct CutterReading {
    std::optional<Cutter> cutter;
    std::vector<Missing> missing;  // the tool's values the sweep lacks
};

// The cutter of `tool` on `machine`; null `tool`: not in its table (`name`).
CutterReading cutterOf(const Tool* tool, std::string_view name, const Machine& machine);

class PieceSweep;  // the cutter along one straight piece (HeightField.cpp)

class HeightField {
public:
    HeightField(const Box& stock, std::size_t cellBudget);

    double step() const { return step_; }
    std::size_t columns() const { return columns_; }
    std::size_t rows() const { return rows_; }
    double height(std::size_t column, std::size_t row) const { return heights_[row * columns_ + column]; }
    // A cell's centre and size, the last column and row cut to the box.
    double centreX(std::size_t column) const { return centresX_[column]; }
    double centreY(std::size_t row) const { return centresY_[row]; }
    double area(std::size_t column, std::size_t row) const;

    // Lowers the field along the move's path by the cutter.
    void cut(const Move& move, const Cutter& cutter);
    double removedVolume() const;

private:
    static constexpr std::size_t kTileCells = 8;  // a tile's columns and rows
    // A straight piece from `a`, run along X and Y, and how far from it a cell may be cut.
    struct Band {
        Position a;
        double runX = 0, runY = 0, perRunY = 0, reach = 0;
    };
    struct IndexRange {
        std::size_t first = 0, last = 0;
    };

    static IndexRange indicesWithin(double from, double to, double origin, double perStep, std::size_t count);
    void cutPiece(const Position& a, const Position& b, const Cutter& cutter);
    std::optional<IndexRange> columnsWithin(const Band& band, double from, double to) const;
    double tileTop(std::size_t tileRow, std::size_t tile) const;
    double cellWidth(std::size_t index, double from, double to) const;

    Box stock_;
    double step_ = 0, perStep_ = 0;  // perStep_: cells a unit of length
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<double> heights_;  // row by row, X fastest
    std::vector<double> centresX_, centresY_;  // each column's and row's centre
    std::size_t tilesPerRow_ = 0;
    std::vector<double> tileTops_;  // each tile's highest cell (kTileCells square), row by row
};

// The lowest point of the cutter above (x, y) as its tip goes straight from
// `a` to `b`; nothing when the cutter never comes within reach of it.
std::optional<double> lowestAbove(double x, double y, const Position& a, const Position& b, const Cutter& cutter);

}  // namespace kvadrix::machine
