// The proof of a mended part program: the mended copy is converted by the
// real conversion and compared, line by line of the original, with what each
// original line means. A mend that does not hold is named, so that it can be
// undone; nothing here changes a program.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "Codes.h"
#include "Mend.h"

namespace kvadrix::check {

// The points an arc gets in the mender's own conversions (the checks of a
// copy between its rounds, the proofs): more than any arc within the
// machine's reach has (a radius of 10000 takes some 1600 a turn), so that
// every arc that can be mended is measured point by point. An arc with more
// is farther than the machine reaches and is never mended; the proof takes
// the figures that make its points instead (see Proof.cpp).
inline constexpr double kMendArcPoints = 16384;


// The mends of each original line (its number from 1), as MendKind bits:
// a byte a line of the program, so that a program whose every line is
// mended costs no more than that.
class MendKinds {
public:
    MendKinds() = default;
    MendKinds(std::initializer_list<std::pair<long, unsigned>> kinds) {
        for (auto [line, kind] : kinds) add(line, kind);
    }

    unsigned of(long line) const { return line >= 0 && std::size_t(line) < bits_.size() ? bits_[std::size_t(line)] : 0; }
    void add(long line, unsigned kinds);
    bool empty() const { return mended_ == 0; }

    // Each mended line in order, with its kinds.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (std::size_t line = 0; line < bits_.size(); ++line)
            if (bits_[line] != 0) visit(long(line), unsigned(bits_[line]));
    }

private:
    std::vector<std::uint8_t> bits_;  // by line
    std::size_t mended_ = 0;          // lines with a mend
};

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
// from its start to its end; any other line, mended or not, does not start
// where it did or does not convert to the records it had (a mended comment
// or line end counted as the comment or line end it was meant to be): a
// tool left elsewhere by a mend that writes no record shows in a later line,
// maybe only once that line is mended. A line that was not mended and
// fails is laid to the nearest mended line before it, whose mend changed it.
std::set<long> unprovenMends(const ProofJob& job);

}  // namespace kvadrix::check
