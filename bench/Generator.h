// Large part programs for the benchmarks, the same text for the same seed.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kvadrix::bench {

struct ProgramShape {
    int machine = 1;          // 1 and 3: absolute arc centres (3 in thousandths); 2: I, J from the start point
    std::uint64_t seed = 1;
    long blocks = 10000;      // lines written, the opening '%' and the closing M30 included
    int arcPercent = 90;      // share of the motion blocks that are quarter arcs; the rest move straight
};

// Writes the program: straight moves (now and then with a new Z), feeds on
// about one block in twenty and on their own, and quarter arcs of radius 1
// to 1000 (log-uniform, to the thousandth) in both directions, each going
// from one axis point of its circle to the next. The path stays within
// 4000 of the origin, so every coordinate keeps its thousandths as a float.
void writeProgram(std::FILE* out, const ProgramShape& shape);

}  // namespace kvadrix::bench
