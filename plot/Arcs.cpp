#include "Arcs.h"

#include <cmath>

namespace kvadrix::plot {

namespace {

// How far an approximation point may lie from where it is expected: the three
// decimals of the file, and Kvadrix's stored values of pi, which move the
// start angle by up to about 1e-7 radians.
double matchTolerance(double radius) { return 0.004 + 2.5e-7 * radius; }

struct Sweep {
    double cx, cy, r;
    double step;       // signed: negative for a clockwise arc
    double tolerance;
};

// How many of the points from `first` on, short of `end`, lie one chord angle
// after the other from `startAngle`.
std::size_t countPoints(const Cldata& data, std::size_t first, std::size_t end, const Sweep& sweep, double startAngle) {
    std::size_t count = 0;
    while (first + count < end) {
        double angle = startAngle + double(count + 1) * sweep.step;
        const Point& p = data.points[first + count];
        double dx = p.x.value - (sweep.cx + sweep.r * std::cos(angle));
        double dy = p.y.value - (sweep.cy + sweep.r * std::sin(angle));
        if (std::hypot(dx, dy) > sweep.tolerance) break;
        ++count;
    }
    return count;
}

}  // namespace

double chordAngle(double radius) { return std::fabs(2 * std::acos((radius - kChordTolerance) / radius)); }

std::vector<Arc> readArcs(const Cldata& data) {
    std::vector<Arc> arcs;
    arcs.reserve(data.circles.size());
    for (std::size_t c = 0; c < data.circles.size(); ++c) {
        const Circle& circle = data.circles[c];
        if (circle.nextPoint >= data.points.size()) continue;  // the reader refuses such a file
        Arc arc;
        arc.circle = c;
        if (circle.nextPoint > 0) {
            arc.startX = data.points[circle.nextPoint - 1].x.value;
            arc.startY = data.points[circle.nextPoint - 1].y.value;
        }
        arc.firstPoint = circle.nextPoint;

        // The GOTO/ records right after the circle; the reader makes sure there
        // is one. Every record but the last of them may be an approximation point.
        std::size_t end = circle.nextPoint + 1;
        while (end < data.points.size() && data.points[end].followsPoint && !data.points[end].from) ++end;
        std::size_t last = end - 1;

        Sweep sweep{circle.centreX.value, circle.centreY.value, circle.radius.value, 0, 0};
        sweep.step = chordAngle(sweep.r) * (circle.clockwise ? -1 : 1);
        sweep.tolerance = matchTolerance(sweep.r);
        std::size_t count = 0;
        if (std::isfinite(sweep.step)) {
            count = countPoints(data, circle.nextPoint, last, sweep, std::atan2(arc.startY - sweep.cy, arc.startX - sweep.cx));
            // An arc over more than a quadrant can be swept from another point of
            // its circle than its start. Two points or more one chord angle apart
            // on the circle are taken for its points then.
            if (count == 0) {
                const Point& first = data.points[circle.nextPoint];
                double angle = std::atan2(first.y.value - sweep.cy, first.x.value - sweep.cx);
                std::size_t swept = countPoints(data, circle.nextPoint, last, sweep, angle - sweep.step);
                if (swept >= 2) count = swept;
            }
        }
        arc.pointCount = count;
        arc.closing = circle.nextPoint + count;
        const Point& closing = data.points[arc.closing];
        arc.closingOffset = std::fabs(std::hypot(closing.x.value - sweep.cx, closing.y.value - sweep.cy) - sweep.r);
        arcs.push_back(arc);
    }
    return arcs;
}

}  // namespace kvadrix::plot
