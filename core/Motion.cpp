// What one interpreted block contributes to the CLDATA file.
#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

void Decoder::dispatchMotion() {
    // 1. A feed word is written first, even for a block that then moves nothing.
    if (thisBlock.feedPending == 1) writeFeed();

    // 2. Blocks that produce no motion leave the previous position alone.
    if (passedOver()) return;

    // 3. The motion itself. G0 and G90 select no mode of their own.
    if (motionMode == kLinear) {
        writeLinearMove();
    } else {
        reportArcError(machineNumber == kMachineIncremental ? arcIncremental() : arcAbsolute());
    }

    // 4. The target, reached or refused, is where the next move starts.
    prevX = curX;
    prevY = curY;
    prevZ = curZ;
}

bool Decoder::passedOver() const { return movesNothing() || passedOverAtOrigin(); }

// G58, a sentinel, G4, or no X, Y and Z word.
bool Decoder::movesNothing() const {
    const BlockFields& b = thisBlock;
    return b.positioning == kHoldPosition || b.sentinelSeen == 1 || b.dwell == kDwellCode ||
           (b.noX == 1 && b.noY == 1 && b.noZ == 1);
}

// Machine 1 takes a positioning move to the origin for no move at all.
bool Decoder::passedOverAtOrigin() const {
    bool atOrigin = curX == 0 && curY == 0 && curZ == 0;
    return machineNumber == kMachineNeuron && thisBlock.positioning == kRapidPosition && atOrigin;
}

// The first linear move of the run only names the start point of the path.
void Decoder::writeLinearMove() {
    if (firstMove == 1) {
        writePoint(kFrom, curX, curY, curZ);
        firstMove = 0;
        return;
    }
    writePoint(kGoto, curX, curY, curZ);
}

}  // namespace kvadrix::KVADRIX_EDITION
