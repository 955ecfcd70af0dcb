// kvadrix-check --fix: the corrected copy of a part program. The checker
// finds what the conversion will not do as meant; each round mends what it
// can and checks the result again, until a round mends nothing more.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Mend.h"

namespace kvadrix::check {

// A mend made, or one left undone, at a line of the program as written.
struct MendNote {
    long line = 0;
    Code code = Code::kArcDeviation;  // the finding it answers
    std::string text;                 // what was done, or why not (Russian, UTF-8)
};

// Every mend kept was proved by converting the copy: a split arc's pieces
// follow the arc the line programs, a G1 line is the one straight move it
// was meant to be, and every other line converts to the records it had.
struct FixResult {
    Program original, mended;         // each line knows the original line it came from
    std::vector<MendNote> mends;      // what was done to each changed line, in line order
    std::vector<MendNote> refused;    // findings left as they are although a mend exists for them, and why
    std::vector<Finding> mendedFindings;  // the original program's findings that are gone
    std::vector<Finding> remaining;   // the mended program's findings, at their original lines
    int passes = 1;                   // passes over the program that mended something (each proved on its own)
    bool changed() const { return joinLines(original) != joinLines(mended); }
};

FixResult fixProgram(std::string program, int machineNumber, bool legacyEdition);

// The findings of a part program held in memory, in line order.
std::vector<Finding> findingsOf(std::string_view program, int machineNumber, bool legacyEdition);

// Where the corrected copy goes by default: "_fix" before the extension of
// the file's name ("PART.UP" gives "PART_fix.UP", "PART" gives "PART_fix").
std::string fixedName(const std::string& path);

}  // namespace kvadrix::check
