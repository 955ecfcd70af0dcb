// kvadrix-batch: converts part programs named on the command line, several
// at once, each to the bytes the dialogue writes for it.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Batch.h"
#include "OutputFile.h"

namespace {

using namespace kvadrix::batch;

constexpr char kHelp[] =
    "Usage: kvadrix-batch -m MACHINE -t TOOL [--legacy] [-o DIR] [-j JOBS] [-v] [--] FILE...\n"
    "\n"
    "Converts each part program FILE to CLDATA, to exactly the file that the\n"
    "dialogue writes when it runs in FILE's folder and is answered with FILE's\n"
    "base name, MACHINE and TOOL: the same output name (FILE_t.dat by the\n"
    "edition's rule), the same records, written whole or not at all.\n"
    "A FILE of '-' reads standard input and writes the CLDATA to standard output.\n"
    "\n"
    "Options:\n"
    "  -m, --machine MACHINE  machine number as the dialogue asks: 1, 2 or 3\n"
    "  -t, --tool TOOL        tool name for the TOOLNO/ record (one word; cut to 39)\n"
    "      --legacy           convert as the earlier edition, kvadrix-legacy\n"
    "  -o, --output-dir DIR   write the outputs to DIR instead of beside each FILE\n"
    "  -j, --jobs JOBS        convert JOBS files at once (default: the online cores)\n"
    "  -v, --verbose          name every file written\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Messages go to standard error, in the order the files were named:\n"
    "FILE: text for a file that failed, FILE:LINE: warning: for a refused arc.\n"
    "\n"
    "Exit status: 0 every file converted cleanly; 1 some file could not be\n"
    "converted (the others are); 2 a wrong command line; 3 every file converted,\n"
    "but some with a refused arc, a file that must not be used.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "kvadrix-batch: %s\nTry 'kvadrix-batch --help' for more information.\n", message.c_str());
    return kUsage;
}

// A whole decimal integer; beyond the range of int it is clamped, as the
// dialogue reads a typed machine number.
bool parseInteger(const char* text, long long& value) {
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return *end == '\0' && (text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
}

int clampToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool hasSpace(const std::string& text) { return text.find_first_of(" \t\n\v\f\r") != std::string::npos; }

enum LongOnly { kLegacy = 256, kVersion };

// The command line into `options`; -1 to go on, otherwise the exit status.
int parseCommandLine(int argc, char** argv, BatchOptions& options) {
    static const option longOptions[] = {
        {"machine", required_argument, nullptr, 'm'}, {"tool", required_argument, nullptr, 't'},
        {"legacy", no_argument, nullptr, kLegacy},    {"output-dir", required_argument, nullptr, 'o'},
        {"jobs", required_argument, nullptr, 'j'},    {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    bool haveMachine = false, haveTool = false;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    options.jobs = cores > 0 ? static_cast<int>(std::min<long>(cores, kMostJobs)) : 1;
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":m:t:o:j:vh", longOptions, nullptr)) != -1) {
        long long value = 0;
        switch (option) {
        case 'm':
            if (!parseInteger(optarg, value)) return usageError(std::string("machine number '") + optarg + "' is not a number");
            options.machineNumber = clampToInt(value);
            haveMachine = true;
            break;
        case 't':
            options.toolName = optarg;
            if (hasSpace(options.toolName)) return usageError("the tool name is one word, without blanks");
            haveTool = true;
            break;
        case kLegacy: options.legacyEdition = true; break;
        case 'o':
            options.outputDir = optarg;
            if (options.outputDir.empty()) return usageError("the output folder's name is empty");
            break;
        case 'j':
            if (!parseInteger(optarg, value) || value < 1) return usageError(std::string("JOBS '") + optarg + "' is not a number of 1 or more");
            options.jobs = static_cast<int>(std::min<long long>(value, kMostJobs));
            break;
        case 'v': options.verbose = true; break;
        case 'h':
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? kAllConverted : kSomeFailed;
        case kVersion:
            std::printf("kvadrix-batch %s\n", KVADRIX_VERSION);
            return std::fflush(stdout) == 0 ? kAllConverted : kSomeFailed;
        case ':': return usageError(std::string("option ") + argv[optind - 1] + " needs a value");
        default: return usageError(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (!haveMachine) return usageError("no machine number (-m)");
    if (!haveTool) return usageError("no tool name (-t)");
    for (int i = optind; i < argc; ++i) options.files.emplace_back(argv[i]);
    if (options.files.empty()) return usageError("no part program named");
    for (const std::string& file : options.files) {
        if (file.empty()) return usageError("a part program's name is empty");
    }
    return -1;
}

// Every file would fail alike when -o names no folder that takes files, so
// it is said once.
bool outputDirUsable(const std::string& folder, kvadrix::ConsoleEncoding encoding) {
    struct stat status;
    const char* message = nullptr;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        message = "Выходной каталог не найден!";
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        message = "Нет прав на запись в выходной каталог!";
    }
    if (message == nullptr) return true;
    kvadrix::Console console{stderr, encoding};
    std::fputs(folder.c_str(), stderr);
    std::fputs(": ", stderr);
    kvadrix::say(console, message);
    std::fputc('\n', stderr);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    BatchOptions options;
    int status = parseCommandLine(argc, argv, options);
    if (status >= 0) return status;

    MessageStream messages;
    messages.encoding = kvadrix::consoleFor(stderr).encoding;
    messages.progress = isatty(STDERR_FILENO) == 1;

    Plan plan = planBatch(options, messages.encoding);
    if (!plan.refusals.empty()) {
        std::fputs(plan.refusals.c_str(), stderr);
        return kUsage;
    }
    if (!options.outputDir.empty() && !outputDirUsable(options.outputDir, messages.encoding)) return kSomeFailed;

    // Standard input and output for a FILE of '-', with the dialogue's buffer size.
    static char inputBuffer[1 << 16], outputBuffer[1 << 18];
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    kvadrix::cleanUpOnEndingSignals();
    return runBatch(options, plan.files, messages);
}
