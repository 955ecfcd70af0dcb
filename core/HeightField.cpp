// The height field of the stock and the sweep of a cutter along a straight piece.
#include "HeightField.h"

#include <algorithm>
#include <cmath>

namespace kvadrix::machine {

namespace {

// The smallest of 1, 2 and 5 times a power of ten that is at least `least`.
double roundStepAtLeast(double least) {
    double power = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0})
            if (factor * power >= least) return factor * power;
        power *= 10;
    }
}

// How many cells of `step` cover `length`: a last cell cut short counts, a
// rounding error's sliver does not.
std::size_t cellsAlong(double length, double step) {
    return std::max<std::size_t>(1, std::size_t(std::ceil(length / step - 1e-9)));
}

constexpr int kSearchSteps = 64;
constexpr double kGolden = 0.6180339887498949;

// The smallest of a convex function over [low, high], by golden-section
// search; the ends are tried too, where the smallest often lies.
template <typename Function>
double convexMinimum(Function f, double low, double high) {
    double best = std::min(f(low), f(high));
    double a = low, b = high;
    double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
    double fc = f(c), fd = f(d);
    for (int i = 0; i < kSearchSteps; ++i) {
        if (fc < fd) {
            b = d, d = c, fd = fc;
            c = b - kGolden * (b - a), fc = f(c);
        } else {
            a = c, c = d, fc = fd;
            d = a + kGolden * (b - a), fd = f(d);
        }
    }
    return std::min({best, fc, fd});
}

}  // namespace

double Cutter::heightAt(double distance) const {
    double flat = radius - cornerRadius;
    if (distance <= flat) return 0;
    double intoCorner = std::min(distance - flat, cornerRadius);
    return cornerRadius - std::sqrt(cornerRadius * cornerRadius - intoCorner * intoCorner);
}

CutterReading cutterOf(const Tool* tool, std::string_view name, const Machine& machine) {
    CutterReading reading;
    std::string toolName(name);
    if (tool == nullptr) {
        reading.missing.push_back(missingToolValue(Needed::kTool, machine.number, toolName));
        return reading;
    }
    if (!tool->diameter) reading.missing.push_back(missingToolValue(Needed::kToolDiameter, machine.number, toolName));
    if (!tool->shape) reading.missing.push_back(missingToolValue(Needed::kToolShape, machine.number, toolName));
    if (tool->shape == ToolShape::kCorner && !tool->cornerRadius) {
        reading.missing.push_back(missingToolValue(Needed::kCornerRadius, machine.number, toolName));
    }
    if (!reading.missing.empty()) return reading;
    double radius = *tool->diameter / 2;
    double corner = *tool->shape == ToolShape::kFlat ? 0 : *tool->shape == ToolShape::kBall ? radius : *tool->cornerRadius;
    reading.cutter = Cutter{radius, std::min(corner, radius)};
    return reading;
}

// The tip goes from a to b. Along the piece's XY direction the point lies at
// `along`, off it by `off`; the tip at `s` along is z = a.z + slope * s, at
// sqrt((along - s)^2 + off^2) from the point. The cutter's surface above the
// point, a function of s, is convex (its height rises ever faster with the
// distance, which is convex in s), so its smallest lies at a point found
// directly for a flat or a ball end and by a search for a corner radius.
// What depends on the piece alone is worked out once, for all its cells, at
// the first cell that asks: most pieces pass over cells cut deeper already.
class PieceSweep {
public:
    PieceSweep(const Position& a, const Position& b, const Cutter& cutter) : a_(a), b_(b), cutter_(cutter) {}

    std::optional<double> lowestAbove(double x, double y) {
        if (!prepared_) prepare();
        return lowestAboveOf(x, y);
    }

private:
    void prepare() {
        prepared_ = true;
        runX_ = b_.x - a_.x, runY_ = b_.y - a_.y;
        run_ = std::hypot(runX_, runY_);
        vertical_ = run_ <= kPositionTolerance;
        low_ = std::min(a_.z, b_.z);
        if (vertical_) return;
        slope_ = (b_.z - a_.z) / run_;
        slopeRoot_ = std::sqrt(1 + slope_ * slope_);
    }

    std::optional<double> lowestAboveOf(double x, double y) const {
        double r = cutter_.radius;
        if (vertical_) {  // straight down or up: the lower end
            double distance = std::hypot(x - a_.x, y - a_.y);
            if (distance > r) return std::nullopt;
            return low_ + cutter_.heightAt(distance);
        }
        double along = ((x - a_.x) * runX_ + (y - a_.y) * runY_) / run_;
        double off = std::fabs((x - a_.x) * runY_ - (y - a_.y) * runX_) / run_;
        if (off > r) return std::nullopt;
        double reach = std::sqrt(r * r - off * off);  // how far along the point is within the radius
        double low = std::max(0.0, along - reach), high = std::min(run_, along + reach);
        if (low > high) return std::nullopt;
        auto surface = [&](double s) { return a_.z + slope_ * s + cutter_.heightAt(std::hypot(along - s, off)); };
        if (slope_ == 0) return surface(std::clamp(along, low, high));
        if (cutter_.cornerRadius == 0) return surface(slope_ > 0 ? low : high);
        if (cutter_.cornerRadius == r) return surface(std::clamp(along - slope_ * reach / slopeRoot_, low, high));
        return convexMinimum(surface, low, high);
    }

    Position a_, b_;
    Cutter cutter_;
    bool prepared_ = false, vertical_ = false;
    double runX_ = 0, runY_ = 0, run_ = 0, low_ = 0, slope_ = 0, slopeRoot_ = 0;
};

std::optional<double> lowestAbove(double x, double y, const Position& a, const Position& b, const Cutter& cutter) {
    return PieceSweep(a, b, cutter).lowestAbove(x, y);
}

HeightField::HeightField(const Box& stock, std::size_t cellBudget) : stock_(stock) {
    double width = stock.max[kX] - stock.min[kX], depth = stock.max[kY] - stock.min[kY];
    double budget = double(std::max<std::size_t>(cellBudget, 1));
    step_ = roundStepAtLeast(std::sqrt(width * depth / budget));
    while (double(cellsAlong(width, step_)) * double(cellsAlong(depth, step_)) > budget) {
        step_ = roundStepAtLeast(step_ * (1 + 1e-9));
    }
    columns_ = cellsAlong(width, step_);
    rows_ = cellsAlong(depth, step_);
    heights_.assign(columns_ * rows_, stock.top());
    layOut();
}

// What follows from the step and the cell counts: the tiles' tops taken
// from the heights, and the cells' centres.
void HeightField::layOut() {
    perStep_ = 1 / step_;
    tilesPerRow_ = (columns_ + kTileCells - 1) / kTileCells;
    std::size_t tileRows = (rows_ + kTileCells - 1) / kTileCells;
    tileTops_.resize(tilesPerRow_ * tileRows);
    for (std::size_t tileRow = 0; tileRow < tileRows; ++tileRow)
        for (std::size_t tile = 0; tile < tilesPerRow_; ++tile) tileTops_[tileRow * tilesPerRow_ + tile] = tileTop(tileRow, tile);
    centresX_.resize(columns_);
    centresY_.resize(rows_);
    for (std::size_t column = 0; column < columns_; ++column) {
        centresX_[column] = stock_.min[kX] + double(column) * step_ + cellWidth(column, stock_.min[kX], stock_.max[kX]) / 2;
    }
    for (std::size_t row = 0; row < rows_; ++row) {
        centresY_[row] = stock_.min[kY] + double(row) * step_ + cellWidth(row, stock_.min[kY], stock_.max[kY]) / 2;
    }
}

// Twice the step each way: each new cell covers 2 by 2 of the old ones (or
// fewer at the last column and row, still cut to the box) and takes the
// lowest of them, so nothing cut is lost; later pieces cut it at its centre.
void HeightField::coarsen() {
    std::size_t columns = (columns_ + 1) / 2, rows = (rows_ + 1) / 2;
    std::vector<double> heights(columns * rows);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            double low = height(2 * column, 2 * row);
            for (std::size_t r = 2 * row; r < std::min(rows_, 2 * row + 2); ++r)
                for (std::size_t c = 2 * column; c < std::min(columns_, 2 * column + 2); ++c) low = std::min(low, height(c, r));
            heights[row * columns + column] = low;
        }
    }
    heights_ = std::move(heights);
    columns_ = columns, rows_ = rows, step_ *= 2;
    layOut();
    ++coarsenings_;
    gridVisits_ = gridPieces_ = 0;
}

double HeightField::cellWidth(std::size_t index, double from, double to) const {
    double begin = from + double(index) * step_;
    return std::min(begin + step_, to) - begin;
}

double HeightField::area(std::size_t column, std::size_t row) const {
    return cellWidth(column, stock_.min[kX], stock_.max[kX]) * cellWidth(row, stock_.min[kY], stock_.max[kY]);
}

// The cells of the grid whose index range [first, last] lies within
// `from` to `to` along an axis starting at `origin`, cells 1 / perStep wide
// (the product may err by a rounding: callers ask a little wide).
HeightField::IndexRange HeightField::indicesWithin(double from, double to, double origin, double perStep, std::size_t count) {
    auto index = [&](double at) {
        double cell = (at - origin) * perStep;
        if (!(cell > 0)) return std::size_t(0);
        return cell >= double(count - 1) ? count - 1 : std::size_t(cell);  // cut towards zero: the floor
    };
    return {index(from), index(to)};
}

// The cells across the part of the piece that comes within the radius of
// their centres: a long diagonal piece visits a band about its path, not its
// whole bounding box. Tile by tile: a tile whose highest cell is no higher
// than the piece's lowest point is passed over whole, as is any cell so low.
void HeightField::cutPiece(const Position& a, const Position& b, const Cutter& cutter) {
    if (std::min(a.z, b.z) >= stock_.top()) return;  // above the stock: nothing under the tool
    Band band{a, b.x - a.x, b.y - a.y, 0, cutter.radius * (1 + 1e-9) + 1e-9};  // a little wide: lowestAbove decides at the rim
    if (band.runY != 0) band.perRunY = 1 / band.runY;
    PieceSweep piece(a, b, cutter);
    double floor = std::max(std::min(a.z, b.z), stock_.bottom());  // no cell goes below this
    IndexRange rows = indicesWithin(std::min(a.y, b.y) - band.reach, std::max(a.y, b.y) + band.reach, stock_.min[kY],
                                    perStep_, rows_);
    std::size_t visits = 0;
    for (std::size_t tileRow = rows.first / kTileCells; tileRow <= rows.last / kTileCells; ++tileRow) {
        ++visits;
        std::size_t firstRow = std::max(rows.first, tileRow * kTileCells);
        std::size_t lastRow = std::min(rows.last, tileRow * kTileCells + kTileCells - 1);
        std::optional<IndexRange> across = columnsWithin(band, centresY_[firstRow], centresY_[lastRow]);
        if (!across) continue;
        for (std::size_t tile = across->first / kTileCells; tile <= across->last / kTileCells; ++tile) {
            ++visits;
            double& top = tileTops_[tileRow * tilesPerRow_ + tile];
            if (top <= floor) continue;  // cut as deep already: the tool's surface is nowhere lower
            std::size_t firstColumn = tile * kTileCells, lastColumn = std::min(columns_, firstColumn + kTileCells) - 1;
            bool lowered = false;
            for (std::size_t row = firstRow; row <= lastRow; ++row) {
                std::optional<IndexRange> cells = columnsWithin(band, centresY_[row], centresY_[row]);
                if (!cells) continue;
                double* heights = &heights_[row * columns_];
                std::size_t first = std::max(cells->first, firstColumn), last = std::min(cells->last, lastColumn);
                if (first <= last) visits += last - first + 1;
                for (std::size_t column = first; column <= last; ++column) {
                    if (heights[column] <= floor) continue;
                    std::optional<double> lowest = piece.lowestAbove(centresX_[column], centresY_[row]);
                    if (lowest && *lowest < heights[column]) {
                        heights[column] = std::max(*lowest, stock_.bottom());
                        lowered = true;
                    }
                }
            }
            if (lowered) top = tileTop(tileRow, tile);
        }
    }
    visits_ += visits;
    gridVisits_ += visits;
}

// The columns whose centres may lie within reach of the piece for a centre
// line between y `from` and `to`: those across the part of the piece that
// comes within reach of that stretch, grown by the reach.
std::optional<HeightField::IndexRange> HeightField::columnsWithin(const Band& band, double from, double to) const {
    double first = 0, last = 1;  // the part of the piece, 0 at a, 1 at b
    if (band.runY != 0) {
        double u = (from - band.reach - band.a.y) * band.perRunY, v = (to + band.reach - band.a.y) * band.perRunY;
        first = std::max(0.0, std::min(u, v));
        last = std::min(1.0, std::max(u, v));
        if (first > last) return std::nullopt;
    } else if (band.a.y < from - band.reach || band.a.y > to + band.reach) {
        return std::nullopt;
    }
    double x0 = band.a.x + band.runX * first, x1 = band.a.x + band.runX * last;
    return indicesWithin(std::min(x0, x1) - band.reach, std::max(x0, x1) + band.reach, stock_.min[kX], perStep_, columns_);
}

double HeightField::tileTop(std::size_t tileRow, std::size_t tile) const {
    double top = stock_.bottom();
    for (std::size_t row = tileRow * kTileCells; row < std::min(rows_, tileRow * kTileCells + kTileCells); ++row) {
        const double* heights = &heights_[row * columns_];
        for (std::size_t column = tile * kTileCells; column < std::min(columns_, tile * kTileCells + kTileCells); ++column) {
            top = std::max(top, heights[column]);
        }
    }
    return top;
}

void HeightField::cut(const Move& move, const Cutter& cutter) {
    auto piece = [&](const Position& a, const Position& b) {
        cutPiece(a, b, cutter);
        ++pieces_, ++gridPieces_;
        bool overBudget = gridVisits_ > kVisitsPerCell * columns_ * rows_ + kVisitsPerPiece * gridPieces_;
        if (overBudget && columns_ * rows_ > 1) coarsen();
    };
    if (move.path.size() == 1) piece(move.path[0], move.path[0]);
    for (std::size_t i = 1; i < move.path.size(); ++i) piece(move.path[i - 1], move.path[i]);
}

double HeightField::removedVolume() const {
    double volume = 0;
    for (std::size_t row = 0; row < rows_; ++row)
        for (std::size_t column = 0; column < columns_; ++column)
            volume += (stock_.top() - height(column, row)) * area(column, row);
    return volume;
}

}  // namespace kvadrix::machine
