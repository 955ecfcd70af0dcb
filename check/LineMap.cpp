/*
 * Turns line numbers of one copy into those of the copy before, using a table filled from the
 * lines' origins.
 */
#include "LineMap.h"

#include <algorithm>

namespace kvadrix::check {

LineMap::LineMap(const Program& program) {
    from_.reserve(program.lines.size());
    for (const Line& line : program.lines) from_.push_back(line.origin);
}

long LineMap::operator()(long line) const {
    // Also keeps clamp from getting an upper bound of 0, below its lower one.
    if (from_.empty()) return line;
    std::size_t index = std::size_t(std::clamp(line, 1L, long(from_.size()))) - 1;
    return from_[index];
}

LineMap LineMap::after(const LineMap& inner) const {
    if (inner.from_.empty()) return *this;
    std::vector<std::int32_t> from;
    from.reserve(inner.from_.size());
    // With inner {1, 1, 2} and this map {4, 7}, the result is {4, 4, 7}.
    for (std::int32_t line : inner.from_) from.push_back(std::int32_t((*this)(line)));
    return LineMap(std::move(from));
}

LineMap LineMap::renumber(Program& program) {
    // Must be taken before the loop overwrites the origins.
    LineMap map(program);
    std::int32_t number = 0;
    for (Line& line : program.lines) line.origin = ++number;
    return map;
}

void LineMap::apply(Program& program) const {
    for (Line& line : program.lines) line.origin = std::int32_t((*this)(line.origin));
}

}  // namespace kvadrix::check
