// Large part programs for the benchmarks, the same text for the same seed.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kvadrix::bench {

struct ProgramShape {
    int machine = 1;          // 1 and 3: absolute arc centres (3 in thousandths); 2: I, J from the start point
    std::uint64_t seed = 1;
    long blocks = 10000;      // lines written, the opening '%' and the closing M30 included
    int arcPercent = 90;      // share of the motion blocks that are arcs; the rest move straight
    int arcQuadrants = 1;     // quadrants an arc sweeps: 1 quarter arcs, 2 half circles, 3 three quarters
};

// Writes the program: straight moves (now and then with a new Z), feeds on
// about one block in twenty and on their own, and arcs of radius 1 to 1000
// (log-uniform, to the thousandth) in both directions, each going from one
// axis point of its circle to the next one (quarter arcs) or past it. The path stays within
// 4000 of the origin, so every coordinate keeps its thousandths as a float.
void writeProgram(std::FILE* out, const ProgramShape& shape);

}  // namespace kvadrix::bench
