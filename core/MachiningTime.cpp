// The machining time of a path, by the model of MachiningTime.h.
#include "MachiningTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvadrix::machine {

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();
constexpr double kSecondsPerMinute = 60;

// An axis's acceleration, or none.
double accelerationOf(const Machine& machine, int axis) { return machine.acceleration[axis].value_or(kUnlimited); }

// The largest acceleration along the path that keeps every axis within its own.
double pathAcceleration(const Move& move, const Machine& machine) {
    double limit = kUnlimited;
    for (std::size_t i = 1; i < move.path.size(); ++i) {
        double length = distance(move.path[i - 1], move.path[i]);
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
    if (length <= kPositionTolerance) {
        time.seconds = 0.0;
        return time;
    }
    if (!machine.feedLimit) time.missing.push_back(missingValue(Needed::kFeedLimit, machine.number));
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
            continue;
        }
        double speed = *machine.rapid[axis] / kSecondsPerMinute;
        slowest = std::max(slowest, restToRest(travel, speed, accelerationOf(machine, axis)));
    }
    if (time.missing.empty()) time.seconds = slowest;
    return time;
}

template <typename Row, typename Same>
Row& rowFor(std::vector<Row>& rows, Same same, Row fresh) {
    auto found = std::find_if(rows.begin(), rows.end(), same);
    if (found != rows.end()) return *found;
    rows.push_back(std::move(fresh));
    return rows.back();
}

// A move that rises from below the safe Z to it ends a section.
bool retracts(const Move& move, double safeZ) {
    return move.start().z < safeZ - kPositionTolerance && move.end().z >= safeZ - kPositionTolerance;
}

void addSections(MachiningTime& result, std::span<const Move> moves, const Machine& machine) {
    if (!machine.safeZ) {
        if (!moves.empty()) result.sectionsMissing = missingValue(Needed::kSafeZ, machine.number);
        return;
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (result.sections.empty() || retracts(moves[i - 1], *machine.safeZ)) result.sections.push_back({i, i, {}});
        result.sections.back().last = i;
        result.sections.back().time.add(result.moves[i].seconds);
    }
}

}  // namespace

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
        seconds.reset();
    }
}

MachiningTime machiningTime(std::span<const Move> moves, const Machine& machine) {
    MachiningTime result;
    for (const Move& move : moves) {
        MoveTime time = moveTime(move, machine);
        for (const Missing& missing : time.missing) addMissing(result.missing, missing);
        result.total.add(time.seconds);
        result.running.push_back(result.total.seconds);
        std::string tool(move.tool);
        rowFor(result.tools, [&](const ToolTime& row) { return row.tool == tool; }, ToolTime{tool, {}}).time.add(time.seconds);
        if (move.positioning) {
            result.positioning.add(time.seconds);
        } else {
            auto sameFeed = [&](const FeedTime& row) { return row.feed == move.feed; };
            rowFor(result.feeds, sameFeed, FeedTime{move.feed, {}}).time.add(time.seconds);
        }
        result.moves.push_back(std::move(time));
    }
    addSections(result, moves, machine);
    return result;
}

}  // namespace kvadrix::machine
