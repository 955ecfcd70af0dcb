// What the review page shows of the machine: each block's running time on
// it, by the core's time model with the machine's rapid rates, feed limit
// and accelerations, and the stock as the tool cuts it, a height field.
// Gathered block by block as the conversion runs, beside the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Conversion.h"
#include "HeightField.h"
#include "MachineProfile.h"
#include "Stock.h"

namespace kvadrix::plot {

// The most cells the stock's height field gets: each goes into the page's
// data as a 4-byte float (about 5.3 bytes of base 64), and the page shades
// each one. The grid is chosen from the stock box and this limit before the
// first move, and every move lowers it as it comes: nothing of the path is
// kept for it. Only a sweep whose work passes its bound (a tool as wide
// as much of the stock, on many pieces) makes the grid coarser on the way;
// the page takes the grid as it ends: its step, columns, rows and heights.
inline constexpr std::size_t kStockCellLimit = std::size_t(1) << 20;

// The tool that cuts the stock, as the page names and draws it.
struct StockTool {
    std::string name;      // from the profile's table; empty for --tool-diameter
    machine::Cutter cutter;
    std::string shape;     // "flat", "ball" or "corner"
};

class MachineRecorder final : public BlockObserver {
public:
    // Times each block on `machine` when `timed`; with `stock` and `tool`,
    // cuts the stock as well.
    MachineRecorder(const machine::Machine& machine, bool timed, std::optional<machine::Box> stock,
                    std::optional<StockTool> tool);

    void typedRecordWritten(const Record& record) override;
    void blockConverted(const BlockReport& block) override;
    bool wantsRecordText() const override { return false; }

    // Once the conversion is done: the cut stock's heights as the page takes them.
    void finishStock();

    // Per block, when timed: its time in seconds, NaN when unknown; what it lacks (0
    // nothing, k: gapTexts[k - 1]).
    std::vector<float> times;
    std::vector<std::uint8_t> gaps;
    std::vector<std::string> gapTexts;  // UTF-8, the values a time lacks, as the profile's key names them
    std::optional<machine::Box> stock;
    std::optional<StockTool> tool;
    std::optional<machine::HeightField> field;  // with a stock and a tool: at first the finest grid within kStockCellLimit
    std::vector<float> heights;                 // after finishStock: row by row, X fastest

private:
    std::uint8_t gapOf(std::string text);
    void recordTime(const BlockReport& block, bool moved);

    const machine::Machine& machine_;
    bool timed_ = false;
    machine::Move move_;                   // the block in hand
    bool fromRecord_ = false;              // the block's points start with FROM/: the tool is there already
    double feed_ = 0;
};

}  // namespace kvadrix::plot
