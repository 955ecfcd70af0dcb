// The machining time of a path, by the model of MachiningTime.h.
#include "MachiningTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvadrix::machine {

namespace {

// Each move is timed on its own, from rest to rest, and the result is then folded into running
// sums. Cutting treats the whole path as one run at one speed, while positioning times each axis
// separately and keeps the slowest. A value the profile lacks leaves the time unset and is listed
// instead, and an unset time makes every sum it enters unknown. The tally depends on the order of
// moves, since sections and running totals follow from the moves added before.
constexpr double kUnlimited = std::numeric_limits<double>::infinity();
constexpr double kSecondsPerMinute = 60;

// An axis's acceleration, or none.
double accelerationOf(const Machine& machine, int axis) { return machine.acceleration[axis].value_or(kUnlimited); }

// The largest acceleration along the path that keeps every axis within its own.
double pathAcceleration(const Move& move, const Machine& machine) {
    // Starts without a bound, so a path whose axes have no acceleration set stays unlimited. For a
    // piece along (0.6, 0.8) with X at 300 and Y at 200, X allows 300 / 0.6 = 500 and Y 200 / 0.8
    // = 250, so 250 holds.
    double limit = kUnlimited;
    for (std::size_t i = 1; i < move.path.size(); ++i) {
        double length = distance(move.path[i - 1], move.path[i]);
        // A piece of no length has no direction, and its shares would be zero divided by zero.
        if (length <= kPositionTolerance) continue;
        for (int axis = 0; axis < kAxes; ++axis) {
            double share = std::fabs(coordinate(move.path[i], axis) - coordinate(move.path[i - 1], axis)) / length;
            if (share > 0) limit = std::min(limit, accelerationOf(machine, axis) / share);
        }
    }
    return limit;
}

MoveTime cuttingTime(const Move& move, const Machine& machine) {
    MoveTime time;
    double length = pathLength(move);
    // A move that goes nowhere takes zero seconds even when the feed or its limit is unset, so
    // nothing is reported missing for it.
    if (length <= kPositionTolerance) {
        time.seconds = 0.0;
        return time;
    }
    if (!machine.feedLimit) time.missing.push_back(missingValue(Needed::kFeedLimit, machine.number));
    // Written as a negation so that a NaN feed counts as missing too.
    if (!(move.feed > 0)) time.missing.push_back(missingValue(Needed::kFeed, machine.number));
    if (!time.missing.empty()) return time;
    double speed = std::min(move.feed, *machine.feedLimit) / kSecondsPerMinute;
    time.seconds = restToRest(length, speed, pathAcceleration(move, machine));
    return time;
}

// The distance an axis travels along the path.
double axisTravel(const Move& move, int axis) {
    double travel = 0;
    for (std::size_t i = 1; i < move.path.size(); ++i) {
        travel += std::fabs(coordinate(move.path[i], axis) - coordinate(move.path[i - 1], axis));
    }
    return travel;
}

MoveTime positioningTime(const Move& move, const Machine& machine) {
    MoveTime time;
    double slowest = 0;
    for (int axis = 0; axis < kAxes; ++axis) {
        double travel = axisTravel(move, axis);
        if (travel <= kPositionTolerance) continue;
        if (!machine.rapid[axis]) {
            time.missing.push_back(missingAxisValue(Needed::kRapid, machine.number, Axis(axis)));
            // Goes on to the other axes, so that every rapid rate lacking is listed at once.
            continue;
        }
        double speed = *machine.rapid[axis] / kSecondsPerMinute;
        slowest = std::max(slowest, restToRest(travel, speed, accelerationOf(machine, axis)));
    }
    // With a rate missing, the slowest axis found so far may not be the slowest of all, so no time
    // is given.
    if (time.missing.empty()) time.seconds = slowest;
    return time;
}

// The reference holds only until the next row is added to the same vector.
template <typename Row, typename Same>
Row& rowFor(std::vector<Row>& rows, Same same, Row fresh) {
    auto found = std::find_if(rows.begin(), rows.end(), same);
    if (found != rows.end()) return *found;
    rows.push_back(std::move(fresh));
    return rows.back();
}

// A move that rises from below the safe Z to it ends a section.
bool retracts(const Move& move, double safeZ) {
    // With a safe Z of 5, a move from -2 to 5 retracts, but one from 5 to 20 does not. Only the
    // two ends count, not the points between.
    return move.start().z < safeZ - kPositionTolerance && move.end().z >= safeZ - kPositionTolerance;
}

}  // namespace

// Speeding up and slowing down together take speed² / acceleration of distance. At speed 10 and
// acceleration 20 that is 5 units: 15 units take 1.5 + 0.5 = 2 s, while 1.25 units never reach
// full speed and take 2 · √(1.25 / 20) = 0.5 s.
double restToRest(double distance, double speed, double acceleration) {
    if (std::isinf(acceleration)) return distance / speed;
    if (distance >= speed * speed / acceleration) return distance / speed + speed / acceleration;
    return 2 * std::sqrt(distance / acceleration);
}

MoveTime moveTime(const Move& move, const Machine& machine) {
    return move.positioning ? positioningTime(move, machine) : cuttingTime(move, machine);
}

void TimeSum::add(const std::optional<double>& part) {
    if (seconds && part) {
        *seconds += *part;
    } else {
        // Once unset, the sum stays unset, whatever known parts follow.
        seconds.reset();
    }
}

MoveTime TimeTally::add(const Move& move) {
    MoveTime time = moveTime(move, machine_);
    for (const Missing& missing : time.missing) addMissing(sums_.missing, missing);
    sums_.total.add(time.seconds);
    std::string tool(move.tool);
    rowFor(sums_.tools, [&](const ToolTime& row) { return row.tool == tool; }, ToolTime{tool, {}}).time.add(time.seconds);
    if (move.positioning) {
        sums_.positioning.add(time.seconds);
    } else {
        auto sameFeed = [&](const FeedTime& row) { return row.feed == move.feed; };
        rowFor(sums_.feeds, sameFeed, FeedTime{move.feed, {}}).time.add(time.seconds);
    }
    if (!machine_.safeZ) {
        sums_.sectionsMissing = missingValue(Needed::kSafeZ, machine_.number);
    } else {
        // A section opens only when a move follows the retract, so a program ending on a retract
        // leaves no empty section behind.
        if (sums_.sections.empty() || retracted_) {
            sums_.sections.push_back({count_, count_, {}});
            sectionLines_.push_back({move.line, move.line});
        }
        sums_.sections.back().last = count_;
        sums_.sections.back().time.add(time.seconds);
        sectionLines_.back().second = move.line;
        // Set after the move is counted, so the retract itself belongs to the section it closes.
        retracted_ = retracts(move, *machine_.safeZ);
    }
    ++count_;
    return time;
}

MachiningTime machiningTime(std::span<const Move> moves, const Machine& machine) {
    TimeTally tally(machine);
    std::vector<MoveTime> times;
    std::vector<std::optional<double>> running;
    for (const Move& move : moves) {
        times.push_back(tally.add(move));
        running.push_back(tally.sums().total.seconds);
    }
    MachiningTime result = tally.sums();
    result.moves = std::move(times);
    result.running = std::move(running);
    return result;
}

}  // namespace kvadrix::machine
