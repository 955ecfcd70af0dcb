// The path as the conversion wrote it, for --stats: the records of each
// kind, where the points lie, how long the cutting and positioning moves
// are and how long cutting takes at the feeds programmed.
#pragma once

#include "Check.h"

namespace kvadrix::check {

class PathStats final : public BlockObserver {
public:
    void typedRecordWritten(const Record& record) override;
    void blockStarting(const BlockReport& block) override;
    void blockConverted(const BlockReport& block) override;

    // After the conversion.
    const Stats& finish();

private:
    void point(const Position& p);
    void endFeed();

    Stats stats_;
    bool cutting_ = true;      // the moves written are cuts (not G0 or G90); true between blocks
    double feed_ = 0;          // the last FEDRAT/
    double lengthAtFeed_ = 0;  // cut at feed_ since it was set
    Position lastPoint_;
    bool hasLastPoint_ = false;
};

}  // namespace kvadrix::check
