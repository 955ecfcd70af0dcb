// The axes through an arc's centre that the arc crosses between its ends:
// what the checker names and where the mender cuts an arc into pieces.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "Conversion.h"

namespace kvadrix::check {

inline constexpr double kQuarterTurn = std::numbers::pi / 2;
inline constexpr double kTurn = 4 * kQuarterTurn;

// The axes in the order of their angles, from 0.
enum class Axis { kPlusX, kPlusY, kMinusX, kMinusY };
inline constexpr const char* kAxisNames[] = {"+X", "+Y", "-X", "-Y"};

// The angle of a radius, 0 to a whole turn; a radius along an axis gets the
// axis' own angle exactly, so that it compares equal with it.
inline double radiusAngle(double dx, double dy) {
    if (dy == 0 && dx > 0) return 0;
    if (dx == 0 && dy > 0) return kQuarterTurn;
    if (dy == 0 && dx < 0) return 2 * kQuarterTurn;
    if (dx == 0 && dy < 0) return 3 * kQuarterTurn;
    double angle = std::atan2(dy, dx);
    return angle < 0 ? angle + kTurn : angle;
}

// How far along the direction of travel `to` lies from `from`, 0 to a turn.
inline double travel(double from, double to, bool clockwise) {
    double distance = clockwise ? from - to : to - from;
    return distance < 0 ? distance + kTurn : distance;
}

// The travel from start to end about the centre, (0, a turn]; an end equal
// to the start makes a whole turn.
inline double arcSweep(Position start, Position end, double centreX, double centreY, bool clockwise) {
    if (end.x == start.x && end.y == start.y) return kTurn;
    return travel(radiusAngle(start.x - centreX, start.y - centreY), radiusAngle(end.x - centreX, end.y - centreY),
                  clockwise);
}

struct AxisCrossing {
    double along = 0;  // travel from the start to it
    Axis axis = Axis::kPlusX;
};

// Calls `crossing` with each axis an arc from `start` to `end` about
// `centre` crosses strictly between its ends, in the order of the axes'
// angles; an end equal to the start makes a whole turn.
template <typename Crossing>
void forEachAxisCrossed(Position start, Position end, double centreX, double centreY, bool clockwise,
                        Crossing crossing) {
    double startAngle = radiusAngle(start.x - centreX, start.y - centreY);
    bool wholeTurn = end.x == start.x && end.y == start.y;  // as arcSweep, the start's angle found once
    double sweep = wholeTurn ? kTurn : travel(startAngle, radiusAngle(end.x - centreX, end.y - centreY), clockwise);
    for (int axis = 0; axis < 4; ++axis) {
        double along = travel(startAngle, axis * kQuarterTurn, clockwise);
        if (along > 0 && along < sweep) crossing(AxisCrossing{along, Axis(axis)});
    }
}

// The axes crossed, in the order the arc reaches them.
inline std::vector<AxisCrossing> axesCrossed(Position start, Position end, double centreX, double centreY,
                                             bool clockwise) {
    std::vector<AxisCrossing> axes;
    forEachAxisCrossed(start, end, centreX, centreY, clockwise, [&](AxisCrossing c) { axes.push_back(c); });
    std::sort(axes.begin(), axes.end(), [](const AxisCrossing& a, const AxisCrossing& b) { return a.along < b.along; });
    return axes;
}

}  // namespace kvadrix::check
