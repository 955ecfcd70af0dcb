// Findings about the moves the blocks make: a move to the origin that
// machine 1 passes over (origin-skip), cutting without a feed (no-feed).
#pragma once

#include "FindingSink.h"

namespace kvadrix::check {

class MoveFindings final : public BlockObserver {
public:
    explicit MoveFindings(FindingSink& sink) : sink_(sink) {}

    void typedRecordWritten(const Record& record) override;
    void blockStarting(const BlockReport& block) override;
    void blockConverted(const BlockReport& block) override;

private:
    void checkOrigin(const BlockReport& block);
    void checkFeed(const BlockReport& block);

    FindingSink& sink_;
    // --- the block whose records are being written
    bool cutting_ = true;     // its moves are cuts (not G0 or G90); true between blocks
    bool blockCuts_ = false;  // it wrote a GOTO/ outside positioning
    // --- carried from block to block
    double feed_ = 0;              // the last FEDRAT/
    bool anyFeed_ = false;         // a FEDRAT/ was written
    bool feedReported_ = false;    // no-feed told since the feed last changed
    long skippedOriginLine_ = 0;   // a move to the origin passed over, not yet followed by a move
};

}  // namespace kvadrix::check
