// Findings about the path on the machine, from the values of its profile and
// the stock: a point outside the travel (out-of-travel), a positioning move
// into the stock (rapid-into-stock) or across below the safe Z
// (rapid-below-safe-z), a cut below the stock's bottom (cut-below-stock).
// A check whose values are not set makes no finding. With CheckJob's
// machineTime, the moves are kept for the time on the machine.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "FindingSink.h"
#include "MachineOptions.h"
#include "MachiningTime.h"

namespace kvadrix::check {

class MachineFindings final : public BlockObserver {
public:
    MachineFindings(const CheckJob& job, FindingSink& sink);

    void typedRecordWritten(const Record& record) override;
    void blockStarting(const BlockReport& block) override;
    void blockConverted(const BlockReport& block) override;

    // After the conversion: the time on the machine into `stats`, when asked for.
    void finish(Stats& stats);

private:
    void checkTravel(const BlockReport& block);
    void checkStock(const BlockReport& block);
    void checkSafeZ(const BlockReport& block);

    FindingSink& sink_;
    machine::Machine machine_;         // every value unset without a setup
    std::optional<machine::Box> stock_;
    std::string_view tool_;            // the tool named, for the time per tool
    // --- the block whose records are being written
    machine::Move move_;               // from the last point written through its GOTO/ points
    bool from_ = false;                // it wrote the FROM/ (its path is that point)
    // --- carried from block to block
    double feed_ = 0;                  // the last FEDRAT/
    Position lastPoint_;               // the last FROM/ or GOTO/ point
    bool hasPoint_ = false;
    std::optional<machine::TimeTally> tally_;  // when the time is asked for: the sums so far
};

}  // namespace kvadrix::check
