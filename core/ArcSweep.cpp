#include "ArcSweep.h"

#include <algorithm>
#include <cmath>

#include "PointText.h"

namespace kvadrix {

// Out of line on purpose: the conversion and every thread that formats
// arcs run this one copy, so no caller's inlining can change how a point
// is computed (a cos and a sin taken together, say).
bool ArcSweep::next(double& x, double& y) {
    angle += step;
    bool inside = clockwise ? angle > endAngle : angle < endAngle;
    if (inside) {
        x = centreX + radius * std::cos(angle);
        y = centreY + radius * std::sin(angle);
    }
    remaining = clockwise ? angle - endAngle : endAngle - angle;
    return inside;
}

long ArcSweep::skip(long steps) {
    long taken = 0;
    for (; taken < steps && remaining > 0; ++taken) {
        angle += step;
        remaining = clockwise ? angle - endAngle : endAngle - angle;
    }
    return taken;
}

// The sweep stops at the first step whose angle is not short of the end:
// with exact arithmetic after at most remaining / |step| + 1 steps. Each
// step rounds the running angle by at most 2^-53 of the largest angle on
// the way; with the steps at least 2^-30 of it, ten thousand of them stray
// by well under half a step, so one step more covers the rounding.
long ArcSweep::stepsWithin(long limit) const {
    limit = std::min(limit, 10000L);
    double size = std::fabs(step);
    double steps = remaining / size;
    double largestAngle = std::fabs(angle) + std::fabs(endAngle) + size;
    if (!(steps <= double(limit - 2)) || !(largestAngle < size * 0x1p30)) return 0;
    return long(steps) + 2;
}

std::size_t ArcSweep::pointBound() const {
    double reach = std::fabs(radius);
    return PointText::lengthBound(std::fabs(centreX) + reach, std::fabs(centreY) + reach, z);
}

}  // namespace kvadrix
