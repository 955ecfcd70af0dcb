// The review page: a part program converted with the block observer, its
// path drawn in the browser beside its listing, each move linked to the
// line that made it. One self-contained HTML file: its style, its script
// and its data are all inline, so it opens from disk with no network.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"

namespace kvadrix::plot {

// A finding on a line of the part program, shown in red on the line and its moves.
struct Finding {
    long line = 0;
    std::string code;
    std::string text;  // UTF-8
};

// Above these sizes a page of a large program is thinned: the arc points
// closer than a fine step to the point before them are left out (the step
// doubles until the points fit), and the records' text is kept for the
// first blocks only.
struct PageLimits {
    std::size_t points = 1500000;
    std::size_t recordBytes = std::size_t(8) << 20;
};

// What the page shows, gathered block by block as the conversion runs.
class PathRecorder : public BlockObserver {
public:
    explicit PathRecorder(PageLimits limits = {}) : limits_(limits) {}

    void recordWritten(std::string_view bytes) override;
    void blockConverted(const BlockReport& block) override;

    // Per block.
    std::vector<std::int32_t> lines;       // line of the part program
    std::vector<std::int32_t> pointEnds;   // kept points up to and including the block's
    std::vector<std::int32_t> recordEnds;  // bytes of `recordText` up to and including the block's
    std::vector<std::int32_t> recordCounts;
    std::vector<std::uint8_t> flags;       // the Block* bits below
    std::vector<float> endZ;               // Z where the block leaves the position (shown to 0.001)
    std::vector<float> feeds;              // the feed in force (NaN before the first FEDRAT/)
    // Per kept point: X, Y, and its kind (kPoint* below).
    std::vector<double> pointXY;
    std::vector<std::uint8_t> pointKinds;
    // Per SURFACE/ record: the block, its centre and radius.
    std::vector<std::int32_t> circleBlocks;
    std::vector<float> circles;   // centre X, centre Y, radius: drawn lightly, never measured
    std::string programText;      // every block's text, as read
    std::string recordText;       // the records of the first blocks, without leading blanks, one a line
    std::size_t pointRecords = 0; // FROM/ and GOTO/ records written
    double thinningStep = 0;      // 0: every point is kept

    static constexpr std::uint8_t kBlockMoved = 1, kBlockArc = 2, kBlockRefused = 4, kBlockPositioning = 8,
                                  kBlockThinned = 16;
    static constexpr std::uint8_t kPointMove = 0, kPointArc = 1, kPointClosing = 2;

private:
    void addPoint(double x, double y, std::uint8_t kind);
    void thin();

    PageLimits limits_;
    bool inArc_ = false;               // a SURFACE/ record opened the block in hand
    double feed_ = std::numeric_limits<double>::quiet_NaN();
    bool pending_ = false;             // the block's last GOTO/ so far, held until the next tells what it is
    double pendingX_ = 0, pendingY_ = 0;
    std::size_t nextThinning_ = 0;
    std::int32_t blockRecords_ = 0;
    bool recordTextFull_ = false;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

struct PageHeading {
    std::string name;  // the part program's file name, as bytes
    int machine = 0;
    bool legacy = false;
};

// Writes the page; false when the stream failed.
bool writePage(std::FILE* out, const PathRecorder& path, const std::vector<Finding>& findings,
               const PageHeading& heading);

}  // namespace kvadrix::plot
