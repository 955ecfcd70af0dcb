// How far a polyline strays from an arc, and the arc from the polyline.
//
// Polyline to arc: along one segment the distance to the arc is, piece by
// piece, either the distance to the circle (where the segment is inside the
// arc's angular range) or the distance to the nearer end of the arc. Each
// piece is convex or the absolute value of a convex function, so its largest
// value lies at a piece end or where the distance to the centre is least.
// The pieces end where the segment crosses the lines through the centre
// towards the arc's ends and the line that splits the two ends: evaluating
// the distance at those places and at the foot of the centre's
// perpendicular is exact.
//
// Arc to polyline: a polyline that starts on the arc, never meets the centre,
// leaves the start forwards and ends on the ray through the arc's end has
// swept round the centre over the arc's whole angle and passes, for every
// point of the arc, through a point on the same ray from the centre; that
// point's distance from the arc point is its distance from the circle, so no
// more than the polyline-to-arc figure. Only where the polyline does not
// sweep that far (a whole circle refused, an arc resolved into another
// quadrant, a path stopping short) is the arc measured against the kept
// points, by halving the uncovered angle wherever the distance could still
// be larger than found.
#include "Deviation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kvadrix::check {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Arc-to-polyline distances are found to this much below the true figure,
// or to this part of the radius for a large arc: far below the 0.001 a
// figure is told to, so that it rounds as the true figure does.
constexpr double kTolerance = 1e-9;
constexpr double kRelativeTolerance = 1e-12;
constexpr long kEvaluationLimit = 4000;
// Each evaluation measures one arc point against every kept segment: past
// this many segments in all, the largest distance found so far is taken,
// so an arc costs at most a fixed amount of work however flat its distance.
constexpr long kSegmentLimit = 1L << 22;

Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double length(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The point of the segment from `a` to `b` nearest to `p`.
Point nearestOnSegment(Point p, Point a, Point b) {
    Point d = minus(b, a);
    double squared = dot(d, d);
    double t = squared > 0 ? std::clamp(dot(minus(p, a), d) / squared, 0.0, 1.0) : 0.0;
    return {a.x + t * d.x, a.y + t * d.y};
}

// The largest distance from `q` to the points of a circle's arc no wider
// than a quarter turn, from `from` to `to` (points on the circle about
// `centre`): at an end, or at the point opposite `q` when that lies between.
double farthestFromPointOnPiece(Point q, Point centre, double radius, Point from, Point to) {
    Point toFrom = minus(from, q), toTo = minus(to, q);
    double farthest = std::sqrt(std::max(dot(toFrom, toFrom), dot(toTo, toTo)));  // the root of the larger square
    Point away = minus(centre, q), a = minus(from, centre), b = minus(to, centre);
    double turn = cross(a, b);
    if (cross(a, away) * turn >= 0 && cross(away, b) * turn >= 0 && dot(away, a) + dot(away, b) >= 0) {
        farthest = std::max(farthest, length(away) + radius);
    }
    return farthest;
}

}  // namespace

double programmedSweep(const ProgrammedArc& arc) {
    Point fromCentre = minus(arc.start, arc.centre), toEnd = minus(arc.end, arc.centre);
    double turn = std::atan2(toEnd.y, toEnd.x) - std::atan2(fromCentre.y, fromCentre.x);
    if (arc.clockwise) turn = -turn;
    while (turn < 0) turn += kTwoPi;
    while (turn >= kTwoPi) turn -= kTwoPi;
    if (turn == 0 && arc.end.x == arc.start.x && arc.end.y == arc.start.y) return kTwoPi;
    return turn;
}

void ArcDistance::begin(const ProgrammedArc& arc) {
    c_ = arc.centre;
    a0_ = arc.start;
    r_ = length(minus(arc.start, arc.centre));
    dir_ = arc.clockwise ? -1 : 1;
    sweep_ = programmedSweep(arc);
    startAngle_ = std::atan2(arc.start.y - c_.y, arc.start.x - c_.x);
    double endAngle = startAngle_ + dir_ * sweep_;
    us_ = r_ > 0 ? Point{(arc.start.x - c_.x) / r_, (arc.start.y - c_.y) / r_} : Point{1, 0};
    ue_ = {std::cos(endAngle), std::sin(endAngle)};
    // The middle direction, from its angle: for a half turn the two end
    // directions cancel and their sum points nowhere.
    double middleAngle = startAngle_ + dir_ * sweep_ / 2;
    um_ = {std::cos(middleAngle), std::sin(middleAngle)};
    a1_ = sweep_ >= kTwoPi ? a0_ : Point{c_.x + r_ * ue_.x, c_.y + r_ * ue_.y};

    last_ = arc.start;
    sus_ = {dir_ * us_.x, dir_ * us_.y};
    sue_ = {dir_ * ue_.x, dir_ * ue_.y};
    lastAcross_ = cross(sus_, minus(arc.start, c_));
    lastInRange_ = r_ > 0 && inRange(minus(arc.start, c_));
    polylineToArc_ = 0;
    // The start point lies on the start ray; counted as just short of a
    // whole turn, so leaving it forwards is the first crossing.
    crossings_ = -1;
    throughCentre_ = false;
    truncated_ = false;
    if (kept_.empty()) kept_.resize(kKeptPoints);  // once: adding a point never allocates
    kept_[0] = arc.start;
    keptCount_ = 1;
}

// Whether the direction `v` from the centre falls within the arc's angles.
// `across` is cross(sus_, v), its side of the start ray in the direction of
// travel. The signed directions make each side a cross product alone: with
// dir_ = -1 the products only change sign, exactly.
[[gnu::always_inline]] inline bool ArcDistance::inRange(Point v, double across) const {
    if (sweep_ >= kTwoPi) return true;
    if (sweep_ <= std::numbers::pi) return across >= 0 && cross(v, sue_) >= 0 && dot(v, um_) >= 0;
    return !(cross(sue_, v) > 0 && -across > 0);
}

[[gnu::always_inline]] inline bool ArcDistance::inRange(Point v) const { return inRange(v, cross(sus_, v)); }

double ArcDistance::distanceToArc(Point p) const {
    Point v = minus(p, c_);
    if (r_ == 0) return length(v);
    if (inRange(v)) return std::fabs(length(v) - r_);
    return std::min(length(minus(p, a0_)), length(minus(p, a1_)));
}

double ArcDistance::farthestOnSegment(Point p, Point q) const {
    double farthest = distanceToArc(q);
    Point d = minus(q, p);
    double squared = dot(d, d);
    if (squared == 0) return farthest;
    auto at = [&](double t) {
        if (t > 0 && t < 1) farthest = std::max(farthest, distanceToArc({p.x + t * d.x, p.y + t * d.y}));
    };
    Point toCentre = minus(c_, p);
    at(dot(toCentre, d) / squared);
    Point splitter{a0_.y - a1_.y, a1_.x - a0_.x};  // perpendicular to the chord of the arc's ends
    for (Point line : {us_, ue_, splitter}) {
        double across = cross(line, d);
        if (across != 0) at(cross(line, toCentre) / across);
    }
    return farthest;
}

// A point of the polyline in the arc's angular range, `squared` its squared
// distance from the centre: its distance from the arc is its distance from
// the circle. The root is taken only when that could be the largest yet.
[[gnu::always_inline]] inline void ArcDistance::noteInRange(double squared) {
    double outer = r_ + polylineToArc_, inner = r_ - polylineToArc_;
    if (squared > outer * outer || (inner > 0 && squared < inner * inner)) {
        polylineToArc_ = std::max(polylineToArc_, std::fabs(std::sqrt(squared) - r_));
    }
}

// Everything but the segment's distance first, so that the one call, for a
// segment not wholly in the arc's range, is the last thing done.
void ArcDistance::add(Point vertex) {
    Point last = last_;
    Point a = minus(last, c_), b = minus(vertex, c_);
    double by = cross(sus_, b);
    if (r_ > 0) {
        double ay = lastAcross_, turn = dir_ * cross(a, b);
        lastAcross_ = by;
        if (ay <= 0 && by > 0 && turn > 0) ++crossings_;
        if (by <= 0 && ay > 0 && turn < 0) --crossings_;
        if (turn == 0 && dot(a, b) <= 0) throughCentre_ = true;
    }
    if (keptCount_ < kKeptPoints) {
        kept_[keptCount_++] = vertex;
    } else {
        truncated_ = true;
    }
    last_ = vertex;
    bool lastInRange = lastInRange_;
    lastInRange_ = r_ > 0 && inRange(b, by);
    if (lastInRange && lastInRange_ && sweep_ <= std::numbers::pi) {
        // Within an arc of at most half a turn, its angular range is convex: a
        // segment whose ends both lie in it lies in it whole, and only the
        // distance from the circle counts, largest at an end or at the foot
        // of the centre's perpendicular.
        noteInRange(dot(b, b));
        // The foot lies at -dot(a, d) / |d|^2 along the segment, at the
        // squared distance cross(a, d)^2 / |d|^2 from the centre: compared
        // without the division, which is made only when that could count.
        Point d = minus(vertex, last);
        double squared = dot(d, d), along = -dot(a, d);
        if (along > 0 && along < squared) {
            double across = cross(a, d);
            double outer = r_ + polylineToArc_, inner = r_ - polylineToArc_;
            double scaled = across * across;
            if (scaled > outer * outer * squared || (inner > 0 && scaled < inner * inner * squared)) {
                noteInRange(scaled / squared);
            }
        }
        return;
    }
    noteSegment(last, vertex);
}

void ArcDistance::noteSegment(Point p, Point q) {
    polylineToArc_ = std::max(polylineToArc_, farthestOnSegment(p, q));
}

// Whether the polyline's last vertex lies on the ray from the centre through
// the arc's end, to within an angle whose piece of arc is far below 0.001.
bool ArcDistance::endsOnEndRay() const {
    constexpr double kAngle = 1e-10;
    Point v = minus(last_, c_);
    return dot(v, ue_) > 0 && std::fabs(cross(ue_, v)) <= kAngle * length(v);
}

ArcDistance::Nearest ArcDistance::nearestOnPolyline(double offset) const {
    double angle = startAngle_ + dir_ * offset;
    Point p{c_.x + r_ * std::cos(angle), c_.y + r_ * std::sin(angle)};
    Nearest nearest{length(minus(p, kept_[0])), p, kept_[0]};
    auto note = [&](Point a, Point b) {
        Point q = nearestOnSegment(p, a, b);
        double distance = length(minus(p, q));
        if (distance < nearest.distance) nearest = {distance, p, q};
    };
    for (std::size_t i = 1; i < keptCount_; ++i) note(kept_[i - 1], kept_[i]);
    if (truncated_) note(kept_[keptCount_ - 1], last_);
    return nearest;
}

// The largest distance from the arc's points to the point `p` (a polyline
// that never left its start, as for a refused circle): at the arc point
// opposite `p` across the centre when that lies on the arc, else at an end.
double ArcDistance::farthestFromPoint(Point p) const {
    Point away = minus(c_, p);
    double fromCentre = length(away);
    double farthest = std::max(length(minus(a0_, p)), length(minus(a1_, p)));
    Point direction = fromCentre > 0 ? Point{away.x / fromCentre, away.y / fromCentre} : us_;
    if (inRange(direction)) farthest = std::max(farthest, fromCentre + r_);
    return farthest;
}

// The largest distance from the arc's points between two offsets from its
// start to the polyline, found by halving pieces of the arc, the most
// promising first, while a piece could still beat the best found. A piece
// is no farther from the polyline than from the polyline points nearest to
// its ends, and those distances are largest at the piece's ends or opposite
// the point; that bound follows the true distance to the second order, so
// a piece near the farthest point needs few halvings. The first-order bound,
// the mean of the ends' distances plus r*w/2 for a piece of angle w, is
// taken where it is lower.
double ArcDistance::farthestOnArc(double from, double to) {
    auto add = [this](double lo, double hi, const Nearest& atLo, const Nearest& atHi) {
        double bound = (atLo.distance + atHi.distance + r_ * (hi - lo)) / 2;
        bound = std::min(bound, farthestFromPointOnPiece(atLo.onPolyline, c_, r_, atLo.onArc, atHi.onArc));
        bound = std::min(bound, farthestFromPointOnPiece(atHi.onPolyline, c_, r_, atLo.onArc, atHi.onArc));
        pieces_.push_back({lo, hi, atLo, atHi});
        ranked_.push_back({bound, pieces_.size() - 1});
        std::push_heap(ranked_.begin(), ranked_.end());
    };
    constexpr int kFirstPieces = 16;
    pieces_.clear();
    ranked_.clear();
    Nearest previous = nearestOnPolyline(from);
    double best = previous.distance;
    for (int i = 1; i <= kFirstPieces; ++i) {
        double lo = from + (to - from) * (i - 1) / kFirstPieces, hi = from + (to - from) * i / kFirstPieces;
        Nearest atHi = nearestOnPolyline(hi);
        best = std::max(best, atHi.distance);
        add(lo, hi, previous, atHi);
        previous = atHi;
    }
    double tolerance = std::max(kTolerance, kRelativeTolerance * r_);
    long limit = std::min(kEvaluationLimit, std::max(4L * kFirstPieces, kSegmentLimit / long(keptCount_)));
    for (long evaluations = kFirstPieces; !ranked_.empty() && evaluations < limit; ++evaluations) {
        if (ranked_.front().bound <= best + tolerance) break;
        Piece top = pieces_[ranked_.front().piece];
        std::pop_heap(ranked_.begin(), ranked_.end());
        ranked_.pop_back();
        double mid = (top.lo + top.hi) / 2;
        Nearest atMid = nearestOnPolyline(mid);
        best = std::max(best, atMid.distance);
        add(top.lo, mid, top.atLo, atMid);
        add(mid, top.hi, atMid, top.atHi);
    }
    return best;
}

// The polyline's point other than its start when it has only those two
// (a point repeated adds no segment of its own).
std::optional<Point> ArcDistance::otherEndOfChord() const {
    Point a = kept_[0], b = a;
    auto same = [](Point p, Point q) { return p.x == q.x && p.y == q.y; };
    for (std::size_t i = 1; i < keptCount_; ++i) {
        if (same(kept_[i], a) || same(kept_[i], b)) continue;
        if (!same(b, a)) return std::nullopt;
        b = kept_[i];
    }
    return b;
}

// The same for a polyline of one segment, the chord of an arc that got no
// points: along the arc the distance is, piece by piece, the distance to one
// end of the segment or to its line, each largest at a piece end, opposite
// the segment's end, or where the arc's direction is square to the segment.
// The pieces end where the arc point's projection reaches an end of the
// segment. Measuring at those places alone is exact.
double ArcDistance::farthestFromChord(double from, double to, Point b) const {
    Point a = kept_[0], d = minus(b, a);
    double best = std::max(distanceToPolyline(from), distanceToPolyline(to));
    auto at = [&](Point direction) {
        if (direction.x == 0 && direction.y == 0) return;
        double offset = dir_ * (std::atan2(direction.y, direction.x) - startAngle_);
        offset = std::fmod(offset, kTwoPi);
        if (offset < 0) offset += kTwoPi;
        if (offset > from && offset < to) best = std::max(best, distanceToPolyline(offset));
    };
    at(minus(c_, a));
    at(minus(c_, b));
    double span = length(d);
    if (span == 0) return best;
    at({-d.y, d.x});
    at({d.y, -d.x});
    // Where the circle meets the lines square to the segment through its
    // ends: s*s + 2*s*dot(n, e - c) + |e - c|^2 - r^2 = 0 along the unit
    // normal n from the end e (a root of 0 when e lies on the circle).
    Point normal{-d.y / span, d.x / span};
    for (Point end : {a, b}) {
        Point fromCentre = minus(end, c_);
        double half = dot(normal, fromCentre), rest = dot(fromCentre, fromCentre) - r_ * r_;
        double discriminant = half * half - rest;
        if (discriminant < 0) continue;
        for (double root : {-half + std::sqrt(discriminant), -half - std::sqrt(discriminant)}) {
            at({fromCentre.x + root * normal.x, fromCentre.y + root * normal.y});
        }
    }
    return best;
}

double ArcDistance::finish(bool* exact) {
    if (exact != nullptr) *exact = true;
    if (r_ == 0 || sweep_ == 0) return polylineToArc_;  // the arc is its start point, on the polyline
    if (!throughCentre_ && crossings_ >= 0 && endsOnEndRay()) return polylineToArc_;

    // The polyline's angle round the centre, unwrapped, from the kept points.
    double from = 0, to = sweep_;
    if (!throughCentre_ && !truncated_) {
        double angle = 0, least = 0, most = 0;
        for (std::size_t i = 1; i < keptCount_; ++i) {
            Point a = minus(kept_[i - 1], c_), b = minus(kept_[i], c_);
            angle += dir_ * std::atan2(cross(a, b), dot(a, b));
            least = std::min(least, angle);
            most = std::max(most, angle);
        }
        from = most;
        to = std::min(sweep_, least + kTwoPi);
    } else if (truncated_ && exact != nullptr) {
        *exact = false;
    }
    double farthest = polylineToArc_;
    if (keptCount_ == 1 && !truncated_) return std::max(farthest, farthestFromPoint(kept_[0]));
    if (from < to) {
        std::optional<Point> chordEnd = truncated_ ? std::nullopt : otherEndOfChord();
        farthest = std::max(farthest, chordEnd ? farthestFromChord(from, to, *chordEnd) : farthestOnArc(from, to));
    }
    return farthest;
}

}  // namespace kvadrix::check
