// The travel, stock and safe-Z checks of a move.
#include "Limits.h"

#include <algorithm>
#include <cmath>

namespace kvadrix::machine {

namespace {

// The farthest point of the path past `limit` on `axis` (above: greater
// than it; else less), by more than the tolerance.
std::optional<TravelExcess> farthestPast(const Move& move, int axis, double limit, bool above) {
    std::optional<TravelExcess> farthest;
    for (std::size_t i = 0; i < move.path.size(); ++i) {
        double past = above ? coordinate(move.path[i], axis) - limit : limit - coordinate(move.path[i], axis);
        if (past > kPositionTolerance && (!farthest || past > farthest->by)) farthest = TravelExcess{Axis(axis), above, past, i};
    }
    return farthest;
}

// The part of the segment from `a` to `b` inside the box, as the fractions
// [enter, leave] of its length; nothing when it misses the box (slabs).
struct Span {
    double enter = 0, leave = 1;
};
std::optional<Span> insideBox(const Position& a, const Position& b, const Box& box) {
    Span span;
    for (int axis = 0; axis < kAxes; ++axis) {
        double from = coordinate(a, axis), step = coordinate(b, axis) - from;
        if (step == 0) {
            if (from < box.min[axis] || from > box.max[axis]) return std::nullopt;
            continue;
        }
        double t1 = (box.min[axis] - from) / step, t2 = (box.max[axis] - from) / step;
        span.enter = std::max(span.enter, std::min(t1, t2));
        span.leave = std::min(span.leave, std::max(t1, t2));
        if (span.enter > span.leave) return std::nullopt;
    }
    return span;
}

Position along(const Position& a, const Position& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace

TravelCheck outOfTravel(const Move& move, const Machine& machine) {
    TravelCheck check;
    for (int axis = 0; axis < kAxes; ++axis) {
        const Range& range = machine.travel[axis];
        if (!range.min) check.missing.push_back(missingAxisValue(Needed::kTravelMin, machine.number, Axis(axis)));
        if (!range.max) check.missing.push_back(missingAxisValue(Needed::kTravelMax, machine.number, Axis(axis)));
        if (range.min) {
            if (auto excess = farthestPast(move, axis, *range.min, false)) check.excesses.push_back(*excess);
        }
        if (range.max) {
            if (auto excess = farthestPast(move, axis, *range.max, true)) check.excesses.push_back(*excess);
        }
    }
    return check;
}

std::optional<Position> positioningIntoStock(const Move& move, const Box& stock) {
    if (!move.positioning) return std::nullopt;
    for (std::size_t i = 1; i < move.path.size(); ++i) {
        const Position &a = move.path[i - 1], &b = move.path[i];
        std::optional<Span> span = insideBox(a, b, stock);
        if (!span) continue;
        // The lower end of the part inside is its lowest point: below the
        // top, the move is in the stock from where it first is below it.
        Position enter = along(a, b, span->enter), leave = along(a, b, span->leave);
        if (std::min(enter.z, leave.z) >= stock.top() - kPositionTolerance) continue;
        if (enter.z < stock.top() - kPositionTolerance) return enter;
        double below = (stock.top() - kPositionTolerance - a.z) / (b.z - a.z);  // b is the lower: it descends
        return along(a, b, std::clamp(below, span->enter, span->leave));
    }
    return std::nullopt;
}

std::optional<double> cutBelowStock(const Move& move, const Box& stock) {
    if (move.positioning) return std::nullopt;
    double lowest = stock.bottom();
    for (const Position& point : move.path) lowest = std::min(lowest, point.z);
    if (lowest >= stock.bottom() - kPositionTolerance) return std::nullopt;
    return stock.bottom() - lowest;
}

SafeZCheck positioningBelowSafeZ(const Move& move, const Machine& machine) {
    SafeZCheck check;
    if (!move.positioning) return check;
    if (!machine.safeZ) {
        check.missing = missingValue(Needed::kSafeZ, machine.number);
        return check;
    }
    for (std::size_t i = 1; i < move.path.size(); ++i) {
        const Position &a = move.path[i - 1], &b = move.path[i];
        if (distanceXY(a, b) <= kPositionTolerance) continue;
        double low = std::min(a.z, b.z);
        if (low < *machine.safeZ - kPositionTolerance && (!check.lowest || low < *check.lowest)) check.lowest = low;
    }
    return check;
}

}  // namespace kvadrix::machine
