// The arcs: each arc block measured against the points the conversion wrote
// for it (ArcMeasure), and what is wrong with it (ArcFindings): a refused
// circle, a positioning block converted as an arc, a carried centre, a path
// that strays, radii that differ, no points, a helix; beside them, any
// figure beyond the machine's reach.
#pragma once

#include "Deviation.h"
#include "FindingSink.h"

namespace kvadrix::check {

class ArcMeasure final : public BlockObserver {
public:
    ArcMeasure(const CheckJob& job, FindingSink& sink) : job_(job), sink_(sink) {}

    void typedRecordWritten(const Record& record) override;
    void blockStarting(const BlockReport& block) override;
    void blockConverted(const BlockReport& block) override;

    // The last arc block's figures.
    const ArcCheck& arc() const { return arc_; }

private:
    void measure(const BlockReport& block);

    const CheckJob& job_;
    FindingSink& sink_;
    // --- the block whose records are being written
    bool arcPoints_ = false;   // its points are an arc's
    bool measurable_ = false;  // the arc's figures are finite
    long points_ = 0;          // FROM/ and GOTO/ records written for it
    ArcDistance distance_;
    // --- the last arc block
    ArcCheck arc_;
};

class ArcFindings final : public BlockObserver {
public:
    ArcFindings(const CheckJob& job, FindingSink& sink, const ArcMeasure& measure)
        : job_(job), sink_(sink), measure_(measure) {}

    void blockConverted(const BlockReport& block) override;

private:
    void checkArc(const BlockReport& block, const ArcCheck& arc);
    void checkDeviation(const BlockReport& block, const ArcCheck& arc);
    void checkRadius(const BlockReport& block, const ArcCheck& arc);
    void checkArcReach(const BlockReport& block, const ArcCheck& arc);
    void checkReach(const BlockReport& block);

    const CheckJob& job_;
    FindingSink& sink_;
    const ArcMeasure& measure_;
};

}  // namespace kvadrix::check
