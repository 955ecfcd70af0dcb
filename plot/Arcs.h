// The arcs of a CLDATA file and the ones that deserve a second look.
//
// Kvadrix writes an arc as its SURFACE/ circle, then GOTO/ records for the
// approximation points on it, then one GOTO/ for the programmed end point
// (the closing point); the GOTO/ records after that are straight moves
// again. Nothing in the file marks where an arc ends, so the points are told
// apart by where Kvadrix puts them: from the arc's start (the point before
// the SURFACE/ record, or the origin for the first move), one chord angle
// after the other in the arc's direction, the chord angle being the one whose
// sagitta is 0.02. The first GOTO/ that is not such a point is the closing point.
// An arc over more than a quadrant may be swept from another point of its
// circle; two or more points a chord angle apart on the circle count then.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Cldata.h"
#include "Conversion.h"

namespace kvadrix::plot {

// The conversion's largest sagitta between an arc and its chords (core).
using kvadrix::kChordTolerance;
// A closing point farther than this from its circle: the end point is off the circle (core).
using kvadrix::kOffCircleLimit;
// A circle at least this large always gets approximation points on a quarter arc.
inline constexpr double kBareArcRadius = 1.0;

struct Arc {
    std::size_t circle = 0;       // index in Cldata::circles
    double radius = 0;            // of its SURFACE/ circle
    double startX = 0, startY = 0;
    std::size_t firstPoint = 0;   // index in Cldata::points of the first approximation point
    std::size_t pointCount = 0;   // approximation points
    std::size_t closing = 0;      // index in Cldata::points of the closing point
    double closingOffset = 0;     // distance of the closing point from the circle

    bool closingOffCircle() const { return closingOffset > kOffCircleLimit; }
    bool bare() const { return pointCount == 0 && radius >= kBareArcRadius; }
    bool deservesLook() const { return closingOffCircle() || bare(); }
};

// The angle between two approximation points of a circle; NaN below a radius of 0.01.
double chordAngle(double radius);

// One Arc per SURFACE/ record, in the order of the file.
std::vector<Arc> readArcs(const Cldata& data);

// A point after a SURFACE/ record, as the file writes it.
struct ArcPoint {
    std::size_t index = 0;  // among the file's FROM/ and GOTO/ records
    double x = 0, y = 0;
    std::string xText, yText;
    int line = 0;
};

// Tells the arcs apart as the records stream in: it holds the points after
// a SURFACE/ record only while they may still be points of its arc.
class ArcTracker {
public:
    // Told each arc once its points are known: the arc, and its approximation
    // points followed by its closing point (points[arc.pointCount]).
    std::function<void(const Arc&, const std::vector<ArcPoint>& points)> onArc;

    // Every SURFACE/ record (`circle` its index), and every FROM/ and GOTO/
    // record (`index` its index), in file order; finish() after the last.
    void circle(std::size_t circle, double centreX, double centreY, double radius, bool clockwise);
    void point(std::size_t index, const PointRecord& point);
    void finish();

private:
    void decide();
    bool matches(const ArcPoint& p, double angle) const;

    bool open_ = false;             // a SURFACE/ record waits for its points to be told apart
    Arc arc_;
    double centreX_ = 0, centreY_ = 0, radius_ = 0, step_ = 0, tolerance_ = 0, startAngle_ = 0;
    double sweptAngle_ = 0;         // the angle of the first point, for an arc swept from elsewhere
    std::size_t fromStart_ = 0, swept_ = 0;    // points matched so far each way
    bool matchingStart_ = false, matchingSwept_ = false;
    std::vector<ArcPoint> held_;
    double lastX_ = 0, lastY_ = 0;  // the last point read; the origin before the first
};

}  // namespace kvadrix::plot
