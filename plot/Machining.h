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
// each one.
inline constexpr std::size_t kStockCellLimit = std::size_t(1) << 20;
// The most cell visits the sweep may take (each a few operations): a long
// program gets a coarser grid rather than a slow page.
inline constexpr double kStockSweepBudget = 4e7;

// The tool that cuts the stock, as the page names and draws it.
struct StockTool {
    std::string name;      // from the profile's table; empty for --tool-diameter
    machine::Cutter cutter;
    std::string shape;     // "flat", "ball" or "corner"
};

class MachineRecorder final : public BlockObserver {
public:
    // Times on `machine`; with `stock` and `tool`, the stock cut as well.
    MachineRecorder(const machine::Machine& machine, std::optional<machine::Box> stock, std::optional<StockTool> tool);

    void typedRecordWritten(const Record& record) override;
    void blockConverted(const BlockReport& block) override;
    bool wantsRecordText() const override { return false; }

    // Cuts the stock along every move taken (once the conversion is done),
    // on the finest grid within kStockCellLimit and kStockSweepBudget.
    void cutStock();

    // Per block: its time in seconds, NaN when unknown; what it lacks (0
    // nothing, k: gapTexts[k - 1]).
    std::vector<float> times;
    std::vector<std::uint8_t> gaps;
    std::vector<std::string> gapTexts;  // UTF-8, the values a time lacks, as the profile's key names them
    std::optional<machine::Box> stock;
    std::optional<StockTool> tool;
    std::optional<machine::HeightField> field;  // after cutStock
    std::vector<float> heights;                 // its heights as the page takes them: row by row, X fastest

private:
    std::uint8_t gapOf(std::string text);
    double sweepVisits(double step) const;

    const machine::Machine& machine_;
    machine::Move move_;                   // the block in hand
    bool fromRecord_ = false;              // the block's points start with FROM/: the tool is there already
    double feed_ = 0;
    // The moves kept for the stock: every point, and where each move's points end.
    std::vector<Position> points_;
    std::vector<std::size_t> moveEnds_;
};

}  // namespace kvadrix::plot
