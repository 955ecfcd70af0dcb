// The distance between a programmed arc and the polyline a conversion made of
// it: the largest distance from any point of either to the other (the
// symmetric Hausdorff distance), in the XY plane. The polyline arrives point
// by point; memory stays bounded whatever its length.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace kvadrix::check {

struct Point {
    double x = 0, y = 0;
};

// The arc from `start` about `centre`, clockwise or not, to the angle of
// `end`: a whole turn when end == start, the point `start` alone when the
// end lies on the start's own ray from the centre.
struct ProgrammedArc {
    Point start, end, centre;
    bool clockwise = false;
};

// Sweep of the programmed arc in radians, in [0, 2*pi].
double programmedSweep(const ProgrammedArc& arc);

class ArcDistance {
public:
    // Starts a new measure; the polyline begins at the arc's start point.
    void begin(const ProgrammedArc& arc);
    // The polyline's next vertex.
    void add(Point vertex);
    // The distance; `exact` is false when a polyline too long to keep left
    // parts of the arc unmeasured (then the figure is an upper bound).
    double finish(bool* exact = nullptr);
    // The arc's sweep, as programmedSweep gives it.
    double sweep() const { return sweep_; }

    // Points kept for the arc's far side; longer polylines are kept only in part.
    static constexpr std::size_t kKeptPoints = 1 << 16;

private:
    bool inRange(Point v) const;
    bool inRange(Point v, double across) const;
    bool endsOnEndRay() const;
    double distanceToArc(Point p) const;
    double farthestOnSegment(Point p, Point q) const;
    [[gnu::noinline]] void noteSegment(Point p, Point q);  // out of line: add calls nothing else
    void noteInRange(double squared);
    struct Nearest {
        double distance;
        Point onArc, onPolyline;
    };
    Nearest nearestOnPolyline(double offset) const;
    double distanceToPolyline(double offset) const { return nearestOnPolyline(offset).distance; }
    // A piece of the arc between two offsets from its start, with the
    // polyline points nearest to its ends; ranked by a bound on its distance
    // from the polyline.
    struct Piece {
        double lo, hi;
        Nearest atLo, atHi;
    };
    struct Ranked {
        double bound;
        std::size_t piece;  // in pieces_
        bool operator<(const Ranked& other) const { return bound < other.bound; }
    };
    double farthestOnArc(double from, double to);
    std::optional<Point> otherEndOfChord() const;
    double farthestFromChord(double from, double to, Point end) const;
    double farthestFromPoint(Point p) const;

    // The arc: centre, end points, start, end and middle directions, radius, sweep.
    Point c_, a0_, a1_, us_, ue_, um_;
    Point sus_, sue_;  // the start and end directions times dir_
    double r_ = 0, startAngle_ = 0, sweep_ = 0, dir_ = 1;
    // The polyline so far.
    Point last_;
    double lastAcross_ = 0;     // last_'s side of the start ray, as add reckons it
    bool lastInRange_ = false;  // last_ lies in the arc's angular range
    double polylineToArc_ = 0;  // farthest polyline point from the arc
    long crossings_ = 0;        // net crossings of the start ray in the direction of travel
    bool throughCentre_ = false;
    bool truncated_ = false;
    std::vector<Point> kept_;  // room for kKeptPoints, made at the first arc
    std::size_t keptCount_ = 0;
    // farthestOnArc's pieces, and those not yet halved as a heap, most
    // promising first; their room kept from arc to arc.
    std::vector<Piece> pieces_;
    std::vector<Ranked> ranked_;
};

}  // namespace kvadrix::check
