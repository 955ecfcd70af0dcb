// The proof of a mended part program: the mended copy is converted by the
// real conversion and compared, line by line of the original, with what each
// original line means. A mend that does not hold is named, so that it can be
// undone; nothing here changes a program.
#pragma once

#include <map>
#include <set>

#include "Codes.h"
#include "Mend.h"

namespace kvadrix::check {

// The mends of each original line (its number from 1), as MendKind bits.
using MendKinds = std::map<long, unsigned>;

inline unsigned kindOf(const MendKinds& kinds, long origin) {
    auto found = kinds.find(origin);
    return found == kinds.end() ? 0 : found->second;
}

struct ProofJob {
    const Program* original = nullptr;
    const Program* mended = nullptr;  // each line knows the original line it came from
    const MendKinds* kinds = nullptr;
    int machineNumber = 1;
    bool legacyEdition = false;
};

// The original lines whose mend does not hold: the converted path of a split
// arc strays more than kDeviationLimit (in X, Y and Z) from the arc the line
// programs as the machine reads it; a G1 line is not the one straight move
// from its start to its end; any other line, mended or not, does not convert
// to the records it had (a mended comment or line end counted as the
// comment or line end it was meant to be). A line that was not mended and
// fails is laid to the nearest mended line before it, whose mend changed it.
std::set<long> unprovenMends(const ProofJob& job);

}  // namespace kvadrix::check
