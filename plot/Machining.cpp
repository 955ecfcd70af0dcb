#include "Machining.h"

#include <algorithm>
#include <cmath>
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

MachineRecorder::MachineRecorder(const machine::Machine& machine, std::optional<machine::Box> stockBox,
                                 std::optional<StockTool> stockTool)
    : stock(stockBox), tool(std::move(stockTool)), machine_(machine) {}

void MachineRecorder::typedRecordWritten(const Record& record) {
    if (record.kind == Record::Kind::kFeed) {
        feed_ = record.feed;
    } else if (record.kind == Record::Kind::kFrom || record.kind == Record::Kind::kGoto) {
        if (move_.path.empty()) fromRecord_ = record.kind == Record::Kind::kFrom;
        move_.path.push_back(record.point);
    }
}

std::uint8_t MachineRecorder::gapOf(std::string text) {
    auto found = std::find(gapTexts.begin(), gapTexts.end(), text);
    if (found != gapTexts.end()) return std::uint8_t(found - gapTexts.begin() + 1);
    if (gapTexts.size() == kGapLimit) return std::uint8_t(kGapLimit);
    gapTexts.push_back(std::move(text));
    return std::uint8_t(gapTexts.size());
}

void MachineRecorder::blockConverted(const BlockReport& block) {
    float seconds = 0;
    std::uint8_t gap = 0;
    if (block.moved && !move_.path.empty()) {
        if (!fromRecord_) move_.path.insert(move_.path.begin(), block.start);
        move_.feed = feed_;
        move_.positioning = block.positioning == kRapidPosition;
        move_.line = block.line;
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
        if (stock && tool) {
            points_.insert(points_.end(), move_.path.begin(), move_.path.end());
            moveEnds_.push_back(points_.size());
        }
    }
    times.push_back(seconds);
    gaps.push_back(gap);
    move_.path.clear();
    fromRecord_ = false;
}

// The cells the sweep visits on a grid of `step`: each straight piece that
// goes below the stock's top visits those of its XY box grown by the radius.
double MachineRecorder::sweepVisits(double step) const {
    double r = tool->cutter.radius, visits = 0;
    auto piece = [&](const Position& a, const Position& b) {
        if (std::min(a.z, b.z) >= stock->top()) return;
        visits += ((std::fabs(b.x - a.x) + 2 * r) / step + 1) * ((std::fabs(b.y - a.y) + 2 * r) / step + 1);
    };
    std::size_t first = 0;
    for (std::size_t end : moveEnds_) {
        if (end - first == 1) piece(points_[first], points_[first]);
        for (std::size_t i = first + 1; i < end; ++i) piece(points_[i - 1], points_[i]);
        first = end;
    }
    return visits;
}

void MachineRecorder::cutStock() {
    if (!stock || !tool) return;
    // 1. The finest grid whose sweep stays within its budget: the budget of
    //    cells halves until it does.
    std::size_t cells = kStockCellLimit;
    for (;;) {
        field.emplace(*stock, cells);
        if (cells == 1 || sweepVisits(field->step()) <= kStockSweepBudget) break;
        cells /= 2;
    }
    // 2. The stock cut along every move, in the program's order.
    machine::Move move;
    std::size_t first = 0;
    for (std::size_t end : moveEnds_) {
        move.path.assign(points_.begin() + long(first), points_.begin() + long(end));
        field->cut(move, tool->cutter);
        first = end;
    }
    heights.resize(field->columns() * field->rows());
    for (std::size_t row = 0; row < field->rows(); ++row)
        for (std::size_t column = 0; column < field->columns(); ++column)
            heights[row * field->columns() + column] = float(field->height(column, row));
}

}  // namespace kvadrix::plot
