// kvadrix-check --fix and --diff on the command line: reading each file,
// writing its corrected copy (or the diff), telling what was mended.
#pragma once

#include <string>
#include <vector>

#include "Console.h"
#include "Report.h"

namespace kvadrix::check {

struct FixCommand {
    int machine = 0;
    bool legacy = false;
    bool diff = false;         // print the change instead of writing the copy
    std::string output;        // the copy's name (one FILE only); "-" standard output
    std::vector<std::string> files;
    FindingChoice choice;      // which findings and mends the report tells
};

// Exit statuses as the checker's: 0 nothing left to report (of what the
// choice shows), 1 findings left,
// 2 the copy would replace its own part program, 3 a file could not be read
// or its copy written (the others are still mended).
int runFix(const FixCommand& command, const Console& out, const Console& err);

}  // namespace kvadrix::check
