// One finding for one fact. A program that writes an A axis on every line,
// or a lower-case x in every block, tells the same thing thousands of times;
// the folder shows such a finding on its first lines and then once more for
// the whole file, with how often it came and where. What the machines have no
// means for at all (other axes, parameters, subprograms) is one error for the
// file. Findings about a block's own path (arcs, moves, values read as 0) are
// never folded: each of them is a place to look at.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Check.h"

namespace kvadrix::check {

// Lines of a fact shown one by one before the rest are told together.
inline constexpr int kRepeatsShown = 3;
// Lines a told-together finding lists; the count goes on past them.
inline constexpr std::size_t kLinesListed = 100;

class FindingFolder {
public:
    using Emit = std::function<void(const Finding&)>;
    // `each`: every finding as it comes, nothing folded (--each).
    FindingFolder(Emit emit, bool each) : emit_(std::move(emit)), each_(each) {}

    // The findings of one file, in line order.
    void add(const Finding& finding);
    // After the file's last finding: what was folded, told once.
    void finish();

private:
    struct Repeats {
        int linesShown = 0;        // lines whose findings of the fact went out one by one
        long lastLine = 0;         // the line of the fact's last finding
        Finding first;             // the first finding folded
        long count = 0;            // lines folded
        std::vector<long> lines;   // the first kLinesListed of them
    };
    void fold(Repeats& repeats, const Finding& finding);

    Emit emit_;
    bool each_;
    // By code, severity and the word or mark the fact is about.
    std::map<std::tuple<Code, Severity, std::string>, Repeats> repeats_;
    Repeats missing_;  // the machines lack it: axes, parameters, subprograms
    std::array<std::vector<std::string>, 4> missingNames_;  // by words::Lacking: the letters and codes
};

// Whether the fact a finding tells can repeat from line to line of a program.
bool repeatsAFact(const Finding& finding);

}  // namespace kvadrix::check
