// The points of an arc between its ends: a running angle steps from the
// start angle towards the end angle, and every angle short of the end gives
// a point on the circle. The conversion sweeps an arc here, or hands it in
// pieces to the threads that format arcs (ArcThreads); either way the same
// routine takes the same steps, so the points are the same.
#pragma once

#include <cstddef>

namespace kvadrix {

struct ArcSweep {
    double centreX, centreY, radius;
    double z;          // every point's Z
    double angle;      // the running angle: the start angle, then each step's
    double step;       // the angle of a chord, negative for clockwise travel
    double endAngle;
    // How far the running angle is short of the end angle: the sweep goes on
    // while it is above 0 (never for NaN).
    double remaining;
    bool clockwise;

    // One step of the running angle. True, with the point in x and y, when
    // the new angle is still short of the end angle.
    bool next(double& x, double& y);

    // Takes at most `steps` steps without their points; returns how many it took.
    long skip(long steps);

    // How many steps the sweep takes at most, when its length tells that it
    // is no more than `limit`; 0 otherwise (and for a sweep whose steps are so
    // small beside its angles that their rounding could add up to one more).
    long stepsWithin(long limit) const;

    // The longest point record of the sweep, in bytes (PointText).
    std::size_t pointBound() const;
};

}  // namespace kvadrix
