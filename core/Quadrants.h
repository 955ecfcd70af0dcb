// Quadrant resolution of a quarter arc, shared by the absolute-centre and
// the incremental-centre routines. The part program must split every circle
// into quarter arcs; the direction of the chord then tells which quadrant of
// its circle an arc lies in, and each end's acute angle to the X axis is
// placed in that quadrant. No two-argument arc tangent is used.
#pragma once

#include "Edition.h"

namespace kvadrix::KVADRIX_EDITION {

struct ArcQuantities {
    double centreX, centreY;          // the circle's centre
    double radius;                    // distance from the start point to the centre
    double toCentreX, toCentreY;      // vector from the start point to the centre
    double chordX, chordY;            // vector from the start point to the end point
    double fromCentreX, fromCentreY;  // vector from the centre to the end point
    double startOffset, endOffset;    // |atan| of the start and end radii, 0 to pi/2
};

struct ArcAngles {
    bool resolved;  // false for a whole circle: the end point is the start point
    double startAngle, endAngle;
};

// motionMode 2 is clockwise, 3 counter-clockwise.
ArcAngles resolveQuadrant(int motionMode, const ArcQuantities& arc);

// Quadrant 1 to 4 selected by the chord, or 0 when there is none.
int selectQuadrant(int motionMode, const ArcQuantities& arc);

}  // namespace kvadrix::KVADRIX_EDITION
