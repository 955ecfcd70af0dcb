// A move of the converted path as the machine makes it, for the figures
// that need the machine (its time, its travel, the stock it cuts): where
// the tool goes, through which points, and how fast. Positions are those of
// the CLDATA records, in output units, the tool's tip: the lowest point of
// the tool on its axis.
#pragma once

#include <cmath>
#include <string_view>
#include <vector>

#include "Conversion.h"
#include "MachineProfile.h"

namespace kvadrix::machine {

// Positions closer than this are the same position (machine 3's
// thousandths, scaled, are off by far less).
inline constexpr double kPositionTolerance = 1e-6;

struct Move {
    // From the start to the end, start first: a straight move has two
    // points, an arc its start, the points of its polyline and its end.
    std::vector<Position> path;
    double feed = 0;          // the F in effect, units per minute (cutting moves)
    bool positioning = false;  // a positioning move (G0, G90) at the rapid rate; else cutting at the feed
    std::string_view tool;    // the tool's name as typed
    long line = 0;            // the part program's line of the block

    const Position& start() const { return path.front(); }
    const Position& end() const { return path.back(); }
};

inline double coordinate(const Position& point, int axis) {
    return axis == kX ? point.x : axis == kY ? point.y : point.z;
}

inline double distance(const Position& a, const Position& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

inline double distanceXY(const Position& a, const Position& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The length of a move's path.
inline double pathLength(const Move& move) {
    double length = 0;
    for (std::size_t i = 1; i < move.path.size(); ++i) length += distance(move.path[i - 1], move.path[i]);
    return length;
}

}  // namespace kvadrix::machine
