// The stock as a box: its extent along X, Y and Z in output units, as a
// command line gives it, X<from>:<to>,Y<from>:<to>,Z<from>:<to>
// ("X0:120,Y-40:40,Z-25:0"; the axes in any order, each once).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "MachineProfile.h"

namespace kvadrix::machine {

struct Box {
    std::array<double, kAxes> min{}, max{};  // min below max on every axis

    double top() const { return max[kZ]; }
    double bottom() const { return min[kZ]; }
};

struct StockReading {
    std::optional<Box> box;
    std::string error;  // why the text is no box, in Russian: "заготовка TEXT: ..."
};

StockReading parseStock(std::string_view text);

}  // namespace kvadrix::machine
