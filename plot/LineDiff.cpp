#include "LineDiff.h"

#include <algorithm>

namespace kvadrix::plot {

namespace {

using Lines = std::vector<std::string>;

// The line pairs of a shortest edit script of a[aFrom, aEnd) against
// b[bFrom, bEnd), in order (Myers's greedy search: for each number of edits
// d, the farthest line of `a` reached on each diagonal k = x - y, kept to
// trace the way back); false past `mostEdits`.
bool commonPairs(const Lines& a, std::size_t aFrom, std::size_t aEnd, const Lines& b, std::size_t bFrom, std::size_t bEnd,
                 std::size_t mostEdits, std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    long n = long(aEnd - aFrom), m = long(bEnd - bFrom);
    long most = std::min(long(mostEdits), n + m);
    std::vector<std::vector<long>> reached;  // reached[d][k + d]
    auto farthest = [&](long d, long k) { return reached[std::size_t(d)][std::size_t(k + d)]; };
    // Whether the way to diagonal k with d edits comes down from k + 1 (a line of b added).
    auto fromAbove = [&](long d, long k) { return k == -d || (k != d && farthest(d - 1, k - 1) < farthest(d - 1, k + 1)); };
    for (long d = 0; d <= most; ++d) {
        reached.emplace_back(std::size_t(2 * d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x = d == 0 ? 0 : fromAbove(d, k) ? farthest(d - 1, k + 1) : farthest(d - 1, k - 1) + 1;
            for (long y = x - k; x < n && y < m && a[aFrom + std::size_t(x)] == b[bFrom + std::size_t(y)]; ++y) ++x;
            reached[std::size_t(d)][std::size_t(k + d)] = x;
            if (x < n || x - k < m) continue;
            // Back from the end, edit by edit: the common lines of each step's diagonal run.
            for (long e = d; e >= 0; --e) {
                long start = 0, previous = 0;
                if (e > 0) {
                    previous = fromAbove(e, k) ? k + 1 : k - 1;
                    start = farthest(e - 1, previous) + (previous == k - 1);
                }
                for (long at = x - 1; at >= start; --at) pairs.emplace_back(aFrom + std::size_t(at), bFrom + std::size_t(at - k));
                if (e > 0) {
                    x = farthest(e - 1, previous);
                    k = previous;
                }
            }
            std::reverse(pairs.begin(), pairs.end());
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<Hunk> differingLines(const Lines& original, const Lines& copy, std::size_t mostEdits) {
    std::size_t start = 0, aEnd = original.size(), bEnd = copy.size();
    while (start < aEnd && start < bEnd && original[start] == copy[start]) ++start;
    while (aEnd > start && bEnd > start && original[aEnd - 1] == copy[bEnd - 1]) --aEnd, --bEnd;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    if (!commonPairs(original, start, aEnd, copy, start, bEnd, mostEdits, pairs)) pairs.clear();
    pairs.emplace_back(aEnd, bEnd);  // the common end closes the last stretch
    std::vector<Hunk> hunks;
    std::size_t a = start, b = start;
    for (auto [x, y] : pairs) {
        if (x > a || y > b) hunks.push_back({a, x - a, b, y - b});
        a = x + 1;
        b = y + 1;
    }
    return hunks;
}

}  // namespace kvadrix::plot
