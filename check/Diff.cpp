/*
 * Maps each original line to its run of mended lines, using the origin numbers the copy carries,
 * so no text matching is needed. Lines whose run is not one identical line are grouped into hunks,
 * and the ranges and bodies of both sides are read from that same map.
 */
#include "Diff.h"

#include <algorithm>
#include <vector>

namespace kvadrix::check {

namespace {

constexpr std::size_t kContext = 3;

std::string lineBytes(const Line& line) {
    return std::string(line.text) + std::string(line.end == LineEnd::kNone ? "\n\\ No newline at end of file\n" : lineEndText(line.end));
}

// Takes a 0-based start and writes it 1-based, leaving out a count of 1: (4, 3) gives "5,3" and
// (4, 1) gives "5".
std::string hunkRange(std::size_t start, std::size_t count) {
    std::string range = std::to_string(count == 0 ? start : start + 1);
    return count == 1 ? range : range + "," + std::to_string(count);
}

}  // namespace

std::string unifiedDiff(const Program& original, const Program& mended, std::string_view originalName,
                        std::string_view mendedName) {
    const std::vector<Line>& before = original.lines;
    const std::vector<Line>& after = mended.lines;

    // Each original line became the run of mended lines with its number.
    std::vector<std::size_t> firstAfter(before.size() + 1, after.size());
    // Walking backwards leaves the lowest index of each run. Origins must lie in 1 to
    // before.size(); the extra last entry closes the final run.
    for (std::size_t k = after.size(); k-- > 0;) firstAfter[std::size_t(after[k].origin - 1)] = k;
    auto changed = [&](std::size_t i) {
        if (firstAfter[i + 1] - firstAfter[i] != 1) return true;
        const Line& copy = after[firstAfter[i]];
        return copy.text != before[i].text || copy.end != before[i].end;
    };

    std::string diff;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!changed(i)) continue;
        // One hunk: from three lines before this change to three after the last change near it.
        std::size_t begin = i >= kContext ? i - kContext : 0;
        std::size_t end = i + 1;
        // The limit moves with end: after a change at index 10, one at 16 joins the hunk, while
        // one at 17 starts its own, whose context begins at 14, just where this hunk stops.
        for (std::size_t k = i + 1; k < before.size() && k < end + 2 * kContext; ++k)
            if (changed(k)) end = k + 1;
        end = std::min(before.size(), end + kContext);

        diff += "@@ -" + hunkRange(begin, end - begin) + " +" + hunkRange(firstAfter[begin], firstAfter[end] - firstAfter[begin]) + " @@\n";
        for (std::size_t k = begin; k < end;) {
            if (!changed(k)) {
                diff += " " + lineBytes(before[k++]);
                continue;
            }
            std::size_t run = k;
            while (run < end && changed(run)) diff += "-" + lineBytes(before[run++]);
            for (std::size_t m = firstAfter[k]; m < firstAfter[run]; ++m) diff += "+" + lineBytes(after[m]);
            k = run;
        }
        i = end - 1;
    }
    if (diff.empty()) return diff;
    return "--- " + std::string(originalName) + "\n+++ " + std::string(mendedName) + "\n" + diff;
}

}  // namespace kvadrix::check
