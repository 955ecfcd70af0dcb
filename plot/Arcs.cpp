#include "Arcs.h"

#include <cmath>

namespace kvadrix::plot {

namespace {

// How far an approximation point may lie from where it is expected: the three
// decimals of the file, and Kvadrix's stored values of pi, which move the
// start angle by up to about 1e-7 radians.
double matchTolerance(double radius) { return 0.004 + 2.5e-7 * radius; }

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

        // The GOTO/ records right after the circle; the reader makes sure there is one.
        std::size_t end = circle.nextPoint + 1;
        while (end < data.points.size() && data.points[end].followsPoint && !data.points[end].from) ++end;

        double cx = circle.centreX.value, cy = circle.centreY.value, r = circle.radius.value;
        double start = std::atan2(arc.startY - cy, arc.startX - cx);
        double step = chordAngle(r) * (circle.clockwise ? -1 : 1);
        double tolerance = matchTolerance(r);
        // Every record but the last of the run may be an approximation point.
        std::size_t count = 0;
        while (std::isfinite(step) && circle.nextPoint + count + 1 < end) {
            double angle = start + double(count + 1) * step;
            const Point& p = data.points[circle.nextPoint + count];
            if (std::hypot(p.x.value - (cx + r * std::cos(angle)), p.y.value - (cy + r * std::sin(angle))) > tolerance) {
                break;
            }
            ++count;
        }
        arc.pointCount = count;
        arc.closing = circle.nextPoint + count;
        const Point& closing = data.points[arc.closing];
        arc.closingOffset = std::fabs(std::hypot(closing.x.value - cx, closing.y.value - cy) - r);
        arcs.push_back(arc);
    }
    return arcs;
}

}  // namespace kvadrix::plot
