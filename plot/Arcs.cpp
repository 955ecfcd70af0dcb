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

}  // namespace

double chordAngle(double radius) { return std::fabs(2 * std::acos((radius - kChordTolerance) / radius)); }

void ArcTracker::circle(std::size_t circle, double centreX, double centreY, double radius, bool clockwise) {
    if (open_) decide();
    open_ = true;
    arc_ = Arc{};
    arc_.circle = circle;
    arc_.radius = radius;
    arc_.startX = lastX_;
    arc_.startY = lastY_;
    centreX_ = centreX;
    centreY_ = centreY;
    radius_ = radius;
    step_ = chordAngle(radius) * (clockwise ? -1 : 1);
    tolerance_ = matchTolerance(radius);
    startAngle_ = std::atan2(lastY_ - centreY, lastX_ - centreX);
    fromStart_ = swept_ = 0;
    matchingStart_ = matchingSwept_ = std::isfinite(step_);
    held_.clear();
}

bool ArcTracker::matches(const ArcPoint& p, double angle) const {
    double dx = p.x - (centreX_ + radius_ * std::cos(angle));
    double dy = p.y - (centreY_ + radius_ * std::sin(angle));
    return std::hypot(dx, dy) <= tolerance_;
}

// The GOTO/ records right after the circle, up to the next record of another
// kind or a FROM/, are the candidates; every one but the last of them may be
// an approximation point, one chord angle after the other from the arc's
// start. An arc over more than a quadrant can be swept from another point of
// its circle than its start: two points or more one chord angle apart on the
// circle from the first are taken for its points then.
void ArcTracker::point(std::size_t index, const PointRecord& point) {
    if (open_ && !held_.empty() && (!point.followsPoint || point.from)) decide();
    if (open_) {
        ArcPoint p{index, point.x.value, point.y.value, std::string(point.x.text), std::string(point.y.text), point.line};
        std::size_t k = held_.size();
        if (k == 0) sweptAngle_ = std::atan2(p.y - centreY_, p.x - centreX_);
        if (matchingStart_ && matches(p, startAngle_ + double(k + 1) * step_)) fromStart_ = k + 1; else matchingStart_ = false;
        if (matchingSwept_ && matches(p, sweptAngle_ + double(k) * step_)) swept_ = k + 1; else matchingSwept_ = false;
        held_.push_back(std::move(p));
        if (!matchingStart_ && !matchingSwept_) decide();
    }
    lastX_ = point.x.value;
    lastY_ = point.y.value;
}

void ArcTracker::finish() {
    if (open_) decide();
}

void ArcTracker::decide() {
    open_ = false;
    if (held_.empty()) return;  // the reader refuses such a file
    std::size_t last = held_.size() - 1;  // the last candidate closes the arc at the latest
    std::size_t fromStart = std::min(fromStart_, last), swept = std::min(swept_, last);
    std::size_t count = fromStart > 0 ? fromStart : swept >= 2 ? swept : 0;
    const ArcPoint& closing = held_[count];
    arc_.firstPoint = held_.front().index;
    arc_.pointCount = count;
    arc_.closing = closing.index;
    arc_.closingOffset = std::fabs(std::hypot(closing.x - centreX_, closing.y - centreY_) - radius_);
    if (onArc) {
        held_.resize(count + 1);
        onArc(arc_, held_);
    }
    held_.clear();
}

std::vector<Arc> readArcs(const Cldata& data) {
    std::vector<Arc> arcs;
    arcs.reserve(data.circles.size());
    ArcTracker tracker;
    tracker.onArc = [&](const Arc& arc, const std::vector<ArcPoint>&) { arcs.push_back(arc); };
    std::size_t circle = 0;
    for (std::size_t i = 0; i <= data.points.size(); ++i) {
        for (; circle < data.circles.size() && data.circles[circle].nextPoint == i; ++circle) {
            const Circle& c = data.circles[circle];
            tracker.circle(circle, c.centreX.value, c.centreY.value, c.radius.value, c.clockwise);
        }
        if (i == data.points.size()) break;
        const Point& p = data.points[i];
        tracker.point(i, {{p.x.value, data.textOf(p.x)}, {p.y.value, data.textOf(p.y)}, {p.z.value, data.textOf(p.z)},
                          p.line, p.from, p.followsPoint});
    }
    tracker.finish();
    return arcs;
}

}  // namespace kvadrix::plot
