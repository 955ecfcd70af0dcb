// Circular moves: resolving the circle of an arc block and approximating the
// arc by points whose chords stray at most kChordTolerance from it.
#include <cmath>

#include "Console.h"
#include "Decoder.h"
#include "Edition.h"
#include "Quadrants.h"
#include "Texts.h"

namespace kvadrix::KVADRIX_EDITION {

// Machines 1 and 3: I and J give the centre itself.
ArcQuantities Decoder::absoluteArc() const {
    ArcQuantities arc;
    arc.centreX = centreI;
    arc.centreY = centreJ;
    arc.toCentreX = centreI - prevX;
    arc.toCentreY = centreJ - prevY;
    arc.radius = std::sqrt(arc.toCentreX * arc.toCentreX + arc.toCentreY * arc.toCentreY);
    arc.chordX = curX - prevX;
    arc.chordY = curY - prevY;
    arc.fromCentreX = curX - centreI;
    arc.fromCentreY = curY - centreJ;
    arc.startOffset = std::fabs(std::atan(arc.toCentreY / arc.toCentreX));
    arc.endOffset = std::fabs(std::atan(arc.fromCentreY / arc.fromCentreX));
    return arc;
}

// Machine 2: I and J give the centre's offset from the start point.
ArcQuantities Decoder::incrementalArc() const {
    ArcQuantities arc;
    arc.centreX = centreI + prevX;
    arc.centreY = centreJ + prevY;
    arc.toCentreX = centreI;
    arc.toCentreY = centreJ;
    arc.radius = std::sqrt(centreJ * centreJ + centreI * centreI);
    arc.chordX = curX - prevX;
    arc.chordY = curY - prevY;
    arc.fromCentreX = curX - arc.centreX;
    arc.fromCentreY = curY - arc.centreY;
    arc.startOffset = std::fabs(std::atan(centreJ / centreI));
    arc.endOffset = std::fabs(std::atan(arc.fromCentreY / arc.fromCentreX));
    return arc;
}

ArcError Decoder::arcAbsolute() {
    return sweepResolved(absoluteArc(), motionMode == kCounterClockwise ? kAbsoluteCounterClockwise : kAbsoluteClockwise);
}

ArcError Decoder::arcIncremental() {
    return sweepResolved(incrementalArc(),
                         motionMode == kCounterClockwise ? kIncrementalCounterClockwise : kIncrementalClockwise);
}

// A whole circle writes nothing and is refused with `refusal`.
ArcError Decoder::sweepResolved(const ArcQuantities& arc, ArcError refusal) {
    ArcAngles angles = resolveQuadrant(motionMode, arc);
    if (!angles.resolved) {
        ++refusedArcs;
        return refusal;
    }
    sweepArc(arc.centreX, arc.centreY, arc.radius, angles.startAngle, angles.endAngle);
    return kArcWritten;
}

// The warning for a refused arc names the block as it was read. Both editions
// warn here, right after the arc routine returns: the earlier edition's
// routines warned as they refused, and nothing reaches the console or the
// file between that moment and this one.
void Decoder::reportArcError(ArcError code) {
    bool refused = code == kAbsoluteCounterClockwise || code == kAbsoluteClockwise ||
                   code == kIncrementalCounterClockwise || code == kIncrementalClockwise;
    if (!refused || warnings == nullptr) return;
    say(*warnings, "\n");
    say(*warnings, texts::kAttention);
    say(*warnings, " ");
    say(*warnings, texts::kArcNotInQuarters);
    say(*warnings, "\n");
    sayBlock(*warnings, blockEcho);
    say(*warnings, texts::kFileUnusable);
    say(*warnings, "\n\n");
}

void Decoder::sweepArc(double centreX, double centreY, double radius, double startAngle, double endAngle) {
    bool clockwise = motionMode == kClockwise;

    // 1. The circle, for the CAM systems that redraw it.
    writeCircle(centreX, centreY, radius);

    // 2. The angle of a chord whose sagitta is the tolerance. Below a radius
    // of 0.01 acos is out of its domain and the step is NaN: no points.
    double angleStep = std::fabs(2 * std::acos((radius - kChordTolerance) / radius));
    if (clockwise) angleStep = -angleStep;
    double remaining = clockwise ? startAngle - endAngle : endAngle - startAngle;

    // 3. Past a radius of about 1e14 the step rounds to nothing and the
    // running angle would never move: such an arc gets no points either.
    if (startAngle + angleStep == startAngle || endAngle + angleStep == endAngle) remaining = 0;

    // An arc past the point budget, its own or what the arcs before it left
    // of the run's, gets no points at all.
    skippedArcPoints = 0;
    arcPointsSpent = false;
    if (arcPointBudget > 0 && remaining > 0) {
        double steps = remaining / std::fabs(angleStep);
        bool pooled = arcPointsPerBlock > 0;
        if (steps > arcPointBudget || (pooled && steps > arcPointsLeft)) {
            skippedArcPoints = std::ceil(steps) - 1;
            arcPointsSpent = steps <= arcPointBudget;
            remaining = 0;
        } else if (pooled && steps > 0) {  // a NaN step writes nothing
            arcPointsLeft -= steps;
        }
    }

    // 4. Points strictly short of the end angle; a NaN angle writes none.
    // A failed output (a full disk) ends the sweep: nothing more can land.
    ArcSweep sweep{centreX, centreY, radius, curZ, startAngle, angleStep, endAngle, remaining, clockwise};
    if (arcThreads != nullptr) {
        leavePointsToThreads(sweep);
    } else {
        double x = 0, y = 0;
        while (sweep.remaining > 0 && !outputFailed_) {
            if (sweep.next(x, y)) writePoint(kGoto, x, y, curZ);
        }
    }

    // 5. The programmed end point closes the arc, whatever its distance from the centre.
    writePoint(kGoto, curX, curY, curZ);
}

// With threads, the points are left to them: a gap of the batch being
// composed takes as many as the arc can have. When fewer fit in what is left
// of the batch, a piece of the arc fills it, the running angle stepped here
// to where the next piece starts.
void Decoder::leavePointsToThreads(ArcSweep& sweep) {
    constexpr long kFewestPiecePoints = 16;  // an empty batch holds more than 250 of the longest
    const std::size_t pointBytes = sweep.pointBound();
    while (sweep.remaining > 0 && !outputFailed_) {
        std::size_t room = outputCapacity_ - outputUsed_;
        long fits = room > ArcThreads::kGapSlack ? long((room - ArcThreads::kGapSlack) / pointBytes) : 0;
        if (fits < kFewestPiecePoints || arcThreads->piecesFull()) {
            handOn();
            continue;
        }
        ArcSweep piece = sweep;
        long steps = sweep.stepsWithin(fits);
        if (steps > 0) {
            sweep.remaining = 0;  // the rest of the arc fits
        } else {
            steps = sweep.skip(fits);
        }
        std::size_t end = outputUsed_ + std::size_t(steps) * pointBytes + ArcThreads::kGapSlack;
        arcThreads->addPiece(piece, steps, outputUsed_, end);
        outputUsed_ = end;
    }
}

}  // namespace kvadrix::KVADRIX_EDITION
