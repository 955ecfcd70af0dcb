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

// The cells of the grid whose index range [first, last] lies within
// `from` to `to` along an axis starting at `origin`.
struct IndexRange {
    std::size_t first = 0, last = 0;
};
IndexRange indicesWithin(double from, double to, double origin, double step, std::size_t count) {
    auto index = [&](double at) {
        double cell = std::floor((at - origin) / step);
        return std::size_t(std::clamp(cell, 0.0, double(count - 1)));
    };
    return {index(from), index(to)};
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
std::optional<double> lowestAbove(double x, double y, const Position& a, const Position& b, const Cutter& cutter) {
    double r = cutter.radius;
    double runX = b.x - a.x, runY = b.y - a.y;
    double run = std::hypot(runX, runY);
    if (run <= kPositionTolerance) {  // straight down or up: the lower end
        double distance = std::hypot(x - a.x, y - a.y);
        if (distance > r) return std::nullopt;
        return std::min(a.z, b.z) + cutter.heightAt(distance);
    }
    double along = ((x - a.x) * runX + (y - a.y) * runY) / run;
    double off = std::fabs((x - a.x) * runY - (y - a.y) * runX) / run;
    if (off > r) return std::nullopt;
    double reach = std::sqrt(r * r - off * off);  // how far along the point is within the radius
    double low = std::max(0.0, along - reach), high = std::min(run, along + reach);
    if (low > high) return std::nullopt;
    double slope = (b.z - a.z) / run;
    auto surface = [&](double s) { return a.z + slope * s + cutter.heightAt(std::hypot(along - s, off)); };
    if (slope == 0) return surface(std::clamp(along, low, high));
    if (cutter.cornerRadius == 0) return surface(slope > 0 ? low : high);
    if (cutter.cornerRadius == r) return surface(std::clamp(along - slope * reach / std::sqrt(1 + slope * slope), low, high));
    return convexMinimum(surface, low, high);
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
}

double HeightField::cellWidth(std::size_t index, double from, double to) const {
    double begin = from + double(index) * step_;
    return std::min(begin + step_, to) - begin;
}

double HeightField::centreX(std::size_t column) const {
    return stock_.min[kX] + double(column) * step_ + cellWidth(column, stock_.min[kX], stock_.max[kX]) / 2;
}

double HeightField::centreY(std::size_t row) const {
    return stock_.min[kY] + double(row) * step_ + cellWidth(row, stock_.min[kY], stock_.max[kY]) / 2;
}

double HeightField::area(std::size_t column, std::size_t row) const {
    return cellWidth(column, stock_.min[kX], stock_.max[kX]) * cellWidth(row, stock_.min[kY], stock_.max[kY]);
}

void HeightField::cutPiece(const Position& a, const Position& b, const Cutter& cutter) {
    if (std::min(a.z, b.z) >= stock_.top()) return;  // above the stock: nothing under the tool
    double r = cutter.radius;
    IndexRange columns = indicesWithin(std::min(a.x, b.x) - r, std::max(a.x, b.x) + r, stock_.min[kX], step_, columns_);
    IndexRange rows = indicesWithin(std::min(a.y, b.y) - r, std::max(a.y, b.y) + r, stock_.min[kY], step_, rows_);
    for (std::size_t row = rows.first; row <= rows.last; ++row) {
        for (std::size_t column = columns.first; column <= columns.last; ++column) {
            std::optional<double> lowest = lowestAbove(centreX(column), centreY(row), a, b, cutter);
            double& height = heights_[row * columns_ + column];
            if (lowest && *lowest < height) height = std::max(*lowest, stock_.bottom());
        }
    }
}

void HeightField::cut(const Move& move, const Cutter& cutter) {
    if (move.path.size() == 1) cutPiece(move.path[0], move.path[0], cutter);
    for (std::size_t i = 1; i < move.path.size(); ++i) cutPiece(move.path[i - 1], move.path[i], cutter);
}

double HeightField::removedVolume() const {
    double volume = 0;
    for (std::size_t row = 0; row < rows_; ++row)
        for (std::size_t column = 0; column < columns_; ++column)
            volume += (stock_.top() - height(column, row)) * area(column, row);
    return volume;
}

}  // namespace kvadrix::machine
