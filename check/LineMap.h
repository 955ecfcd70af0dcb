// Where the lines of a mended copy came from. A fix mends in stages, each
// on the copy the stage before left as if that were the program as written,
// so each stage numbers the lines afresh; a line map takes a line of one
// numbering (from 1) to the line of the one before it that it came from.
#pragma once

#include <cstdint>
#include <vector>

#include "Mend.h"

namespace kvadrix::check {

class LineMap {
public:
    LineMap() = default;  // every line is its own
    explicit LineMap(std::vector<std::int32_t> from) : from_(std::move(from)) {}
    // Each line of `program` to the line its origin names.
    explicit LineMap(const Program& program);

    // The line that `line` came from. A line past the map's ends is taken
    // as its first or last line; in the empty map every line is its own.
    long operator()(long line) const;
    // `inner` first, then this map: line k goes to this(inner(k)). After
    // the map of a copy to its stage's program, the map of that program to
    // the program as written gives the copy's lines as written.
    LineMap after(const LineMap& inner) const;

    // Numbers the lines of `program` from 1, each its own origin; returns the
    // map of the new numbers to the origins the lines had.
    static LineMap renumber(Program& program);
    // Takes the origin of each line of `program` through the map.
    void apply(Program& program) const;

private:
    std::vector<std::int32_t> from_;  // from_[k - 1]: where line k came from
};

}  // namespace kvadrix::check
