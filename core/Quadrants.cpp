#include "Quadrants.h"

#include "Conversion.h"
#include "Edition.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

// --- Choosing the quadrant from the chord's direction.
// A chord along an axis could belong to two quadrants; the start point's
// place on a line through the centre decides between them.
enum Test { kNoTest, kToCentreXZero, kToCentreYZero };

struct QuadrantRule {
    Test test;
    int whenZero;   // quadrant when the tested component is zero (or with no test)
    int otherwise;  // quadrant when it is not
};

// Indexed by the sign classes of chordX and chordY: [negative, zero, positive].
constexpr QuadrantRule kCounterClockwiseQuadrants[3][3] = {
    // chordX negative: chordY negative, zero, positive
    {{kNoTest, 2, 2}, {kToCentreXZero, 2, 1}, {kNoTest, 1, 1}},
    // chordX zero
    {{kToCentreYZero, 3, 2}, {kNoTest, 0, 0}, {kToCentreXZero, 4, 1}},
    // chordX positive
    {{kNoTest, 3, 3}, {kToCentreXZero, 4, 3}, {kNoTest, 4, 4}},
};

constexpr QuadrantRule kClockwiseQuadrants[3][3] = {
    // chordX negative: chordY negative, zero, positive
    {{kNoTest, 4, 4}, {kToCentreYZero, 4, 3}, {kNoTest, 3, 3}},
    // chordX zero
    {{kToCentreXZero, 1, 4}, {kNoTest, 0, 0}, {kToCentreYZero, 2, 3}},
    // chordX positive
    {{kNoTest, 1, 1}, {kToCentreYZero, 2, 1}, {kNoTest, 2, 2}},
};

// --- Placing the acute angles in the quadrant.
// An angle is base + sign * offset, except at the end of the quadrant that
// lies on the vertical through the centre, where the offset's divisor would
// be zero: there the stored angle stands when its x component is zero.
enum Fixed { kNoFixed, kHalfPi, kThreeHalfPi };

struct AngleRule {
    double base;
    double sign;
    Fixed fixed;
};

struct QuadrantAngles {
    AngleRule start;  // fixed value taken when toCentreX is zero
    AngleRule end;    // fixed value taken when fromCentreX is zero
};

constexpr double kPi = kAngles.pi;
constexpr double kTwoPi = kAngles.twoPi;

// Indexed by quadrant - 1.
constexpr QuadrantAngles kCounterClockwiseAngles[4] = {
    {{0, 1, kNoFixed}, {0, 1, kHalfPi}},
    {{kPi, -1, kHalfPi}, {kPi, -1, kNoFixed}},
    {{kPi, 1, kNoFixed}, {kPi, 1, kThreeHalfPi}},
    {{kTwoPi, -1, kThreeHalfPi}, {kTwoPi, -1, kNoFixed}},
};

constexpr QuadrantAngles kClockwiseAngles[4] = {
    {{0, 1, kHalfPi}, {0, 1, kNoFixed}},
    {{kPi, -1, kNoFixed}, {kPi, -1, kHalfPi}},
    {{kPi, 1, kThreeHalfPi}, {kPi, 1, kNoFixed}},
    {{kTwoPi, -1, kNoFixed}, {kTwoPi, -1, kThreeHalfPi}},
};

int signClass(double value) { return value < 0 ? 0 : value > 0 ? 2 : 1; }

double angle(const AngleRule& rule, double offset, double xComponent) {
    if (rule.fixed != kNoFixed && xComponent == 0) {
        return rule.fixed == kHalfPi ? kAngles.halfPi : kAngles.threeHalfPi;
    }
    return rule.base + rule.sign * offset;
}

}  // namespace

int selectQuadrant(int motionMode, const ArcQuantities& arc) {
    const auto& table = motionMode == kClockwise ? kClockwiseQuadrants : kCounterClockwiseQuadrants;
    const QuadrantRule& rule = table[signClass(arc.chordX)][signClass(arc.chordY)];
    switch (rule.test) {
        case kToCentreXZero: return arc.toCentreX == 0 ? rule.whenZero : rule.otherwise;
        case kToCentreYZero: return arc.toCentreY == 0 ? rule.whenZero : rule.otherwise;
        case kNoTest: break;
    }
    return rule.whenZero;
}

ArcAngles resolveQuadrant(int motionMode, const ArcQuantities& arc) {
    int quadrant = selectQuadrant(motionMode, arc);
    if (quadrant == 0) return {false, 0, 0};
    const auto& angles = (motionMode == kClockwise ? kClockwiseAngles : kCounterClockwiseAngles)[quadrant - 1];
    return {true, angle(angles.start, arc.startOffset, arc.toCentreX),
            angle(angles.end, arc.endOffset, arc.fromCentreX)};
}

}  // namespace kvadrix::KVADRIX_EDITION
