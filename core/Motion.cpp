// What one interpreted block contributes to the CLDATA file.
#include "Decoder.h"
#include "Edition.h"

namespace kvadrix::KVADRIX_EDITION {

int Decoder::dispatchMotion() {
    // 1. A feed word is written first, even for a block that then moves nothing.
    if (feedPending == 1) {
        writeFeed();
        feedPending = 0;
    }

    // 2. Blocks that produce no motion leave the previous position alone.
    if (passedOver()) return 0;

    // 3. The motion itself. G0 and G90 select no mode of their own.
    if (motionMode == 1) {
        writeLinearMove();
    } else {
        int result = machineNumber == kMachineIncremental ? arcIncremental() : arcAbsolute();
        if constexpr (!kLegacyEdition) reportArcError(result);
    }

    // 4. The target, reached or refused, is where the next move starts.
    prevX = curX;
    prevY = curY;
    prevZ = curZ;
    return 0;
}

bool Decoder::passedOver() const {
    bool atOrigin = curX == 0 && curY == 0 && curZ == 0;
    return positioning == 1 || sentinelSeen == 1 || dwell == 4 || (noX == 1 && noY == 1 && noZ == 1) ||
           (machineNumber == kMachineNeuron && positioning == 2 && atOrigin);
}

// The first linear move of the run only names the start point of the path.
void Decoder::writeLinearMove() {
    if (firstMove == 1) {
        writePoint("      FROM/", curX, curY, curZ);
        firstMove = 0;
        return;
    }
    writePoint("      GOTO/", curX, curY, curZ);
}

}  // namespace kvadrix::KVADRIX_EDITION
