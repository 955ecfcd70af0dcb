// What the command lines of the companion programs (kvadrix-check,
// kvadrix-batch, kvadrix-plot) share: the exit statuses, the usage error,
// --help and --version, the machine number of -m, and a system error in the
// user's words. The texts are UTF-8 in the source and are said on the
// stream's console (Console.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kvadrix {

// Exit statuses.
inline constexpr int kExitClean = 0;       // nothing to report
inline constexpr int kExitFindings = 1;    // the content has findings or refused arcs
inline constexpr int kExitUsage = 2;       // the command line is wrong, an output naming an input included
inline constexpr int kExitFileFailed = 3;  // a file could not be read or written

// "PROGRAM: TEXT" and a line pointing to --help, on standard error.
// Returns kExitUsage.
int usageError(const char* program, const std::string& text);

// The usage error for what getopt_long returned as ':' (an option without
// its value) or '?' (an unknown option).
int optionError(const char* program, int returned, char** argv);

// Flushes standard output: kExitClean when it and every earlier write to
// it went through, else "PROGRAM: стандартный вывод: не удалось записать:
// WHY" on standard error and kExitFileFailed. WHY is errno's as the failed
// write or the flush left it: call it right after the last write.
int finishStandardOutput(const char* program);

// The help text on standard output. Returns kExitClean, or kExitFileFailed
// when it could not be written.
int printHelp(const char* help);

// "PROGRAM VERSION", the copyright and the licence, on standard output;
// returns as printHelp does.
int printVersion(const char* program);

// The machine of -m: true for 1, 2 or 3, the machines there are; any other
// text is a usage error, said here.
bool readMachine(const char* program, const char* text, int& machine);

// The options every companion takes, read by one parser so that they mean
// the same everywhere: -m/--machine (1, 2 or 3), -o/--output (where the
// result goes: a name, not empty, given once), --legacy, -h/--help and
// --version.
struct SharedOptions {
    int machine = 0;  // 0: no -m
    bool legacy = false;
    std::string output;
    bool outputGiven = false;
};

// A companion's own option: its long name, whether it takes a value, and
// its short letter, or a number above 255 for a long option alone.
struct OwnOption {
    const char* name;
    bool takesValue;
    int key;
};

struct CompanionLine {
    const char* program;
    const char* help;
    const char* outputName = "output";  // the long name of -o (kvadrix-batch's is output-dir)
    std::vector<OwnOption> options;
    // Takes an own option (`value` null for one without): -1 to go on,
    // otherwise the exit status, a usage error already said.
    std::function<int(int key, const char* value)> take;
};

// Reads the command line: the shared options into `shared`, the own ones
// handed to line.take, the operands into `operands`. -1 to go on, or the
// exit status: --help or --version done, or a usage error said.
int readCompanionLine(const CompanionLine& line, int argc, char** argv, SharedOptions& shared,
                      std::vector<std::string>& operands);

// Why a file could not be read or written, from errno's value: in Russian for
// the errors a user meets, strerror's text for the rest.
std::string failureText(int error);

}  // namespace kvadrix
