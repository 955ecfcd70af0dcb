// The stock as a box (Box, in MachineProfile.h): its extent along X, Y and Z in output units, as a
// command line gives it, X<from>:<to>,Y<from>:<to>,Z<from>:<to>
// ("X0:120,Y-40:40,Z-25:0"; the axes in any order, each once).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "MachineProfile.h"

namespace kvadrix::machine {

struct StockReading {
    std::optional<Box> box;
    std::string error;  // why the text is no box, in Russian: "заготовка TEXT: ..."
};

StockReading parseStock(std::string_view text);

}  // namespace kvadrix::machine
