// The lines two texts have in common, in order: what a copy of a part
// program kept of the original and what it changed.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kvadrix::plot {

// A stretch of lines that differs: `original` lines from `originalAt`
// became `copy` lines from `copyAt` (indices from 0; either count may be 0).
struct Hunk {
    std::size_t originalAt = 0, original = 0, copyAt = 0, copy = 0;
};

// The stretches that differ, in order, from the fewest lines added and taken
// away. Past `mostEdits` the lines between the common start and end are one
// stretch.
std::vector<Hunk> differingLines(const std::vector<std::string>& original, const std::vector<std::string>& copy,
                                 std::size_t mostEdits = 1000);

}  // namespace kvadrix::plot
