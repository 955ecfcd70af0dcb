// The floor: the least any converter of a part program has to do. The blocks
// are interpreted beforehand (by the Decoder's own block reading and arc
// resolution, so every point comes out the same); what is timed is the
// sweep of every arc with the same cos and sin and the writing of the same
// records into a buffered stream, each number by std::to_chars fixed-point.
// The naive writer does the same with fprintf and "%.3f".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kvadrix::bench {

struct Move {
    enum Kind : char { kFeed, kFrom, kGoto, kArc } kind;
    bool clockwise;
    double x, y, z;  // the target: the end point of an arc
    double centreX, centreY, radius, startAngle, endAngle;
    double feed;
};

// The records a part program converts to, in order, read the way the Decoder reads them.
std::vector<Move> readMoves(const char* path, int machine);

// All three write what the conversion writes, from the header to FINI. The
// floor's numbers come from std::to_chars, or, as the floor of the exact
// format, from writeFixed itself.
enum class FloorNumbers { kToChars, kWriteFixed };
void writeFloor(std::FILE* out, const std::vector<Move>& moves, FloorNumbers numbers = FloorNumbers::kToChars);
void writeNaive(std::FILE* out, const std::vector<Move>& moves);

// The input/output floor: what a converter that did no interpretation at all
// would still do. The conversion's output is made beforehand, with the offset
// in it at which each line's records end; timed is reading the part program
// in large blocks, finding its lines with memchr and handing each line's
// records to the output through a buffer as large as the input's.
struct PrecomputedOutput {
    std::string bytes;                    // the whole conversion output
    std::vector<std::uint64_t> lineEnds;  // where the records of line k + 1 end
};

// Converts the program once (machine, tool T1) and keeps its output by line.
PrecomputedOutput precomputeOutput(const char* path, int machine);

// Reads `inputPath` and writes `output` to `outputPath`; returns the bytes
// written, or -1 when a file cannot be opened or a line has no records known.
long long copyFloor(const char* inputPath, const char* outputPath, const PrecomputedOutput& output);

}  // namespace kvadrix::bench
