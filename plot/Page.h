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
#include "Machining.h"

namespace kvadrix::plot {

// A finding on a line of the part program, shown on the line and its moves,
// in the colour of its severity in the list.
struct Finding {
    long line = 0;
    std::string code;
    std::string text;  // UTF-8
    std::string severity = "warning";  // "error", "warning" or "note"
};

// Above these sizes a page of a large program is thinned: the arc points
// closer than a fine step to the point before them are left out (the step
// doubles until the points fit), and the records' text is kept for the
// first blocks only.
struct PageLimits {
    std::size_t points = 1500000;
    std::size_t recordBytes = std::size_t(8) << 20;
};

// The most data one page carries. Chromium cannot open a page whose data
// runs to about 512 MiB (it cannot hold the text); this leaves room for the
// typed arrays and the drawing made of it.
inline constexpr std::size_t kPageDataLimit = std::size_t(256) << 20;

// An arc that calls for more points than this is drawn by its circle and end
// point only: the page (and the time to make it) stays bounded by the text.
inline constexpr double kArcPointBudget = 1e6;

// What the page shows, gathered block by block as the conversion runs.
class PathRecorder final : public BlockObserver {
public:
    explicit PathRecorder(PageLimits limits = {}) : limits_(limits) {}

    // A point inside an arc, the record of nearly every call, is taken here
    // so that the fan-out inlines it; any other goes out of line.
    void typedRecordWritten(const Record& record) override {
        if (record.kind == Record::Kind::kGoto && arcFlowing_) [[likely]] return arcGoto(record.point);
        otherRecord(record);
    }
    void blockConverted(const BlockReport& block) override;
    // The records' text only while the page has room for it.
    bool wantsRecordText() const override { return !recordTextFull_; }

    // Per block.
    std::vector<std::int32_t> lines;       // line of the part program
    std::vector<std::int32_t> pointEnds;   // kept points up to and including the block's
    std::vector<std::int32_t> recordEnds;  // bytes of `recordText` up to and including the block's
    std::vector<std::int32_t> recordCounts;
    std::vector<std::uint8_t> flags;       // the Block* bits below
    std::vector<float> endZ;               // Z where the block leaves the position (shown to 0.001)
    std::vector<float> feeds;              // the feed in force (NaN before the first FEDRAT/)
    // Per kept point: X, Y, Z, and its kind (kPoint* below).
    std::vector<double> pointXYZ;
    std::vector<std::uint8_t> pointKinds;
    // Per SURFACE/ record: the block, its centre and radius.
    std::vector<std::int32_t> circleBlocks;
    std::vector<float> circles;   // centre X, centre Y, radius: drawn lightly, never measured
    // The arcs left without points for the point budget: the block, and the points it called for.
    std::vector<std::int32_t> uncutBlocks;
    std::vector<double> uncutPoints;
    std::string recordText;       // the records of the first blocks, without leading blanks, one a line
    std::size_t pointRecords = 0; // FROM/ and GOTO/ records written
    double thinningStep = 0;      // 0: every point is kept

    // The page reads these by the names its data gives them (blockBits, pointKinds).
    static constexpr std::uint8_t kBlockMoved = 1, kBlockArc = 2, kBlockRefused = 4, kBlockPositioning = 8,
                                  kBlockThinned = 16, kBlockUncut = 32;
    static constexpr std::uint8_t kPointMove = 0, kPointArc = 1, kPointClosing = 2;

    // Thins the arc points, the step doubling, until at most `target`
    // points are left or no arc point is; false when none was left out.
    bool thinTo(std::size_t target);
    // Leaves the records' text out of the page: the records are counted only.
    void dropRecordText();
    std::size_t arcPointCount() const;

private:
    void otherRecord(const Record& record);
    // The arc's GOTO/ before this one is an arc point; this one waits.
    void arcGoto(const Position& point) {
        ++blockRecords_;
        ++pointRecords;
        double x = pendingX_, y = pendingY_, z = pendingZ_;
        pendingX_ = point.x;
        pendingY_ = point.y;
        pendingZ_ = point.z;
        extendBy(x, y);
        if (thinnedAway(x, y)) return;
        keepPoint(x, y, z, kPointArc);
    }
    // std::min and std::max of X and of Y, the two axes at once.
    void extendBy(double x, double y) {
        XY point{x, y};
        low_ = point < low_ ? point : low_;
        high_ = high_ < point ? point : high_;
    }
    // An arc point closer than the step to the last point kept (there is one).
    bool thinnedAway(double x, double y) {
        const double* last = pointXYZ.data() + pointXYZ.size() - 3;
        double dx = x - last[0], dy = y - last[1];
        if (!(dx * dx + dy * dy < stepSquared_)) return false;
        flags.back() |= kBlockThinned;
        return true;
    }
    void addPoint(double x, double y, double z, std::uint8_t kind);
    std::size_t thinOnce();
    // Out of line, so that a point thinned away costs a few instructions.
    [[gnu::noinline]] void keepPoint(double x, double y, double z, std::uint8_t kind);
    [[gnu::noinline]] void openBlock();
    [[gnu::noinline]] void addCircle(const Record& surface);
    void keepRecordText(std::string_view bytes);

    PageLimits limits_;
    bool blockOpen_ = false;           // the block in hand has had a record
    bool inArc_ = false;               // a SURFACE/ record opened the block in hand
    double feed_ = std::numeric_limits<double>::quiet_NaN();
    bool pending_ = false;             // the block's last GOTO/ so far, held until the next tells what it is
    bool arcFlowing_ = false;          // in an arc, a point pending and kept before it, no more text wanted
    double pendingX_ = 0, pendingY_ = 0, pendingZ_ = 0;
    std::size_t nextThinning_ = 0;
    std::int32_t blockRecords_ = 0;
    bool recordTextFull_ = false;
    using XY = double __attribute__((vector_size(16)));
    XY low_{}, high_{};          // the extents of every point, kept or not
    double stepSquared_ = 0;     // of thinningStep: 0 leaves no point out
};

struct PageHeading {
    std::string name;  // the part program's file name, as bytes
    int machine = 0;
    bool legacy = false;
};

// A part program on the page: its listing (listingText of the file), its
// findings and the path its conversion made.
struct PageProgram {
    std::string listing;
    std::vector<Finding> findings;
    PathRecorder path;
};

// A line of the original that the mended copy changed: the copy's lines
// made of it (none when it was left out), and why.
struct Change {
    long line = 0;
    long mendedFirst = 0, mendedCount = 0;
    std::vector<std::string> notes;  // UTF-8
};

struct PageContent {
    PageHeading heading;
    PageProgram original;
    bool haveMended = false;
    PageProgram mended;        // a mended copy drawn over the original, when haveMended
    std::string mendedName;    // its file name, as bytes
    std::vector<Change> changes;
    bool thinnedToFit = false; // fitPage thinned the points or left the records' text out
    // The original's blocks timed on the machine of a profile, and the stock
    // it cuts; none without a profile.
    const MachineRecorder* machine = nullptr;
    std::string profileName;   // the profile's file, as bytes
};

// The bytes of the page's data (the page itself adds its fixed template).
std::size_t pageDataBytes(const PageContent& content);

// Brings the page's data under `limit`: first the records' text is left out,
// then arc points are thinned. False when even that does not fit: the blocks,
// straight moves and listing alone are too large for one page.
bool fitPage(PageContent& content, std::size_t limit = kPageDataLimit);

// Writes the page; false when the stream failed.
bool writePage(std::FILE* out, const PageContent& content);

// The page's data: the JSON text between these two marks of the page.
inline constexpr std::string_view kDataBegin = "<script type=\"application/json\" id=\"kvadrix-data\">";
inline constexpr std::string_view kDataEnd = "</script>";
// The data of a page writePage wrote; empty when it has none.
std::string_view pageData(std::string_view page);

}  // namespace kvadrix::plot
