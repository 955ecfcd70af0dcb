// kvadrix-batch: many part programs converted at once, each exactly as the
// dialogue converts it, with messages per file in the order they were named.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Console.h"

namespace kvadrix::batch {

// The output file keeps at most 64 temporary files pending at a time.
inline constexpr int kMostJobs = 64;

struct BatchOptions {
    int machineNumber = 0;
    std::string toolName;
    bool legacyEdition = false;
    std::string outputDir;  // empty: each output beside its part program
    int jobs = 1;
    bool verbose = false;
    std::vector<std::string> files;  // "-": standard input to standard output
};

// One part program and where its CLDATA goes.
struct PlannedFile {
    std::string input;   // as named on the command line
    std::string folder;  // the output's folder as named: "" for the current one
    std::string output;  // the output's path; empty for standard input
};

// The output the dialogue would write for `input` if it ran in the file's
// folder (or `outputDir`) and was answered with the file's base name.
PlannedFile planFile(const std::string& input, const std::string& outputDir, bool legacyEdition);

// Where the messages go and how their texts are encoded.
struct MessageStream {
    std::FILE* stream = stderr;
    ConsoleEncoding encoding = ConsoleEncoding::kCodePage866;
    bool progress = false;  // a terminal: show the progress line
};

// Message bytes, encoded for `messages` (UTF-8 for a Unicode console), onto its stream.
void writeMessages(const MessageStream& messages, std::string_view bytes);

// The files planned, or messages (already encoded) naming the files that
// cannot be converted together: two that lead to one output, standard input
// twice, an output that would replace another file's part program.
struct Plan {
    std::vector<PlannedFile> files;
    std::string refusals;
};
Plan planBatch(const BatchOptions& options, ConsoleEncoding encoding);

// Converts every planned file and returns the exit status (CommandLine.h):
// kExitFileFailed when some file could not be read or written, else
// kExitFindings when some file had a refused arc.
int runBatch(const BatchOptions& options, const std::vector<PlannedFile>& files, const MessageStream& messages);

}  // namespace kvadrix::batch
