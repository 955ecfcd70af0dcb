/*
 * Turns the stream of records and finished blocks into running times and a cut stock. Records only
 * fill the move in hand and the current feed; the block's report, which must come after its
 * records, completes that move, times it, cuts the field with it and empties it for the next
 * block. Heights are copied out of the field in a separate last step.
 */
#include "Machining.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "MachiningTime.h"

namespace kvadrix::plot {

namespace {

// A text for the page's gaps: an arc left without points has no length.
constexpr char kUncutArcGap[] = "дуга не разбита на точки: её длина не известна";
// More distinct gaps than this share the last entry (the program's values
// and the profile's are few: a handful of texts).
constexpr std::size_t kGapLimit = 255;

}  // namespace

MachineRecorder::MachineRecorder(const machine::Machine& machine, bool timed, std::optional<machine::Box> stockBox,
                                 std::optional<StockTool> stockTool)
    : stock(stockBox), tool(std::move(stockTool)), machine_(machine), timed_(timed) {
    // A field implies both a stock and a tool, so later code may dereference `tool` after testing
    // `field` alone.
    if (stock && tool) field.emplace(*stock, kStockCellLimit);
}

void MachineRecorder::typedRecordWritten(const Record& record) {
    if (record.kind == Record::Kind::kFeed) {
        // Kept across blocks: a block without a feed record takes the last one.
        feed_ = record.feed;
    } else if (record.kind == Record::Kind::kFrom || record.kind == Record::Kind::kGoto) {
        // Only the block's first point decides this.
        if (move_.path.empty()) fromRecord_ = record.kind == Record::Kind::kFrom;
        move_.path.push_back(record.point);
    }
}

std::uint8_t MachineRecorder::gapOf(std::string text) {
    auto found = std::find(gapTexts.begin(), gapTexts.end(), text);
    // Numbered from 1, as 0 means nothing is lacking: the first text gives 1, the 255th 255, the
    // most a byte holds.
    if (found != gapTexts.end()) return std::uint8_t(found - gapTexts.begin() + 1);
    if (gapTexts.size() == kGapLimit) return std::uint8_t(kGapLimit);
    gapTexts.push_back(std::move(text));
    return std::uint8_t(gapTexts.size());
}

void MachineRecorder::blockConverted(const BlockReport& block) {
    bool moved = block.moved && !move_.path.empty();
    if (moved) {
        // A lone GOTO/ thus becomes a two-point path.
        if (!fromRecord_) move_.path.insert(move_.path.begin(), block.start);
        move_.feed = feed_;
        move_.positioning = block.positioning == kRapidPosition;
        move_.line = block.line;
    }
    if (timed_) recordTime(block, moved);
    if (moved && field) field->cut(move_, tool->cutter);
    move_.path.clear();
    fromRecord_ = false;
}

void MachineRecorder::recordTime(const BlockReport& block, bool moved) {
    float seconds = 0;
    std::uint8_t gap = 0;
    if (moved) {
        machine::MoveTime time = machine::moveTime(move_, machine_);
        if (block.skippedArcPoints > 0) {
            time.seconds.reset();
            time.missing.clear();
            gap = gapOf(kUncutArcGap);
        }
        if (time.seconds) {
            seconds = float(*time.seconds);
        } else {
            seconds = std::numeric_limits<float>::quiet_NaN();
            std::string lacks;
            for (const machine::Missing& missing : time.missing) lacks += (lacks.empty() ? "" : "; ") + machine::describe(missing);
            if (gap == 0) gap = gapOf(lacks);
        }
    }
    // Pushed for unmoved blocks too (0 seconds, gap 0), so that indices match the blocks.
    times.push_back(seconds);
    gaps.push_back(gap);
}

void MachineRecorder::finishStock() {
    if (!field) return;
    heights.resize(field->columns() * field->rows());
    // With 4 columns, row 2, column 1 lands at 9.
    for (std::size_t row = 0; row < field->rows(); ++row)
        for (std::size_t column = 0; column < field->columns(); ++column)
            heights[row * field->columns() + column] = float(field->height(column, row));
}

}  // namespace kvadrix::plot
