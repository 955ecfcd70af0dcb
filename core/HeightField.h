// The stock as the tool cuts it: a height field, one height a cell of a
// square grid over the stock box's X and Y, each cell starting at the
// stock's top. Every move lowers the cells the tool passes over to the
// tool's lowest point above each cell's centre, swept along each straight
// piece of the move's path (an arc: the chords of its polyline), for a flat
// end, a ball end or a corner radius; never below the stock's bottom. The
// removed volume is the sum over the cells of what was taken off them.
//
// The grid's step is the smallest of 1, 2 and 5 times a power of ten that
// keeps the grid within the cell budget given (a power of two times that
// once the grid is made coarser, below); the last column and row are cut
// to the box. A cell's height is the exact lowest point of the swept tool
// above its centre (or lower, the lowest of the cells a coarsening joined
// into it), so what is finer than the step is not seen.
//
// A straight piece visits the cells of a band about its XY path, as wide as
// the tool and a cell more on either side, at most every cell of the grid.
// Most cost a comparison: the cells are kept in tiles of 8 by 8 with the
// highest of each, and a tile, or a cell, no higher than the piece's lowest
// point is passed over, since the tool cannot take it lower. A cell the tool
// may lower costs a few operations (a corner-radius tool on a piece that
// climbs or descends: a search of 64 steps). Moves are cut as they come: the
// field keeps nothing of them.
//
// The work is bounded whatever the tool and the program: the field counts
// its visits (each tile row, tile and cell a piece looks at), and once those
// on the grid in hand pass 64 a cell plus 1024 a piece cut on it, the grid
// is made coarser, twice the step each way, each new cell the lowest of the
// 2 by 2 it covers (so nothing cut is lost), and the count starts again. A
// tool wider than the stock visits every cell on every piece: the grid falls
// until a piece visits fewer than 1024. On each grid the count stops within
// one piece, at most 3 visits a cell, past its budget, so in all the visits
// are at most 1024 a piece plus 67 a cell of every grid the field has had.
// Each grid has a quarter of the cells of the one before, or half for a
// grid one cell deep, so the cells of them all are at most 4/3 of the first
// (twice for one cell deep) and a few more for the cut last column and row:
// about 90 visits a cell of the first grid, and each coarsening is one pass
// over its grid.
//
// Why these shares. A piece of a tool w cells across visits about w + 2
// cells of each row it crosses: a short piece, as an arc's chords or a
// finishing pass have them, visits the square about it, 1024 cells for a
// tool of 30 cells (1/32 of a square stock at the page's 2^20 cells); a
// long one visits many rows, but machining the whole stock once that way
// visits about 3 times its cells, and 64 a cell is the stock machined some
// 20 times over by long pieces alone. A 10 mm ball on a stock of 6 m (10 mm
// cells) visits some 10 cells a piece on a generated program of arcs and
// long moves: its grid and step stay those the box gives.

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

    // Lowers the field along the move's path by the cutter, making the grid
    // coarser when the visits pass their budget.
    void cut(const Move& move, const Cutter& cutter);
    double removedVolume() const;

    // The budget of visits on a grid: this many a cell plus this many a piece cut on it.
    static constexpr std::size_t kVisitsPerCell = 64;
    static constexpr std::size_t kVisitsPerPiece = 1024;
    // The visits and pieces of every grid so far, and how many times the grid was made coarser.
    std::size_t visits() const { return visits_; }
    std::size_t pieces() const { return pieces_; }
    std::size_t coarsenings() const { return coarsenings_; }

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
    void layOut();
    void cutPiece(const Position& a, const Position& b, const Cutter& cutter);
    void coarsen();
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
    std::size_t visits_ = 0, pieces_ = 0, coarsenings_ = 0;
    std::size_t gridVisits_ = 0, gridPieces_ = 0;  // on the grid in hand
};

// The lowest point of the cutter above (x, y) as its tip goes straight from
// `a` to `b`; nothing when the cutter never comes within reach of it.
std::optional<double> lowestAbove(double x, double y, const Position& a, const Position& b, const Cutter& cutter);

}  // namespace kvadrix::machine
