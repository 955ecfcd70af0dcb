// What every companion program does with its output streams: a write that
// fails (a full disk, a file-size limit) is said in Russian with status 3,
// never a cut report with another status or a death by SIGXFSZ; and a file
// name holding controls is shown escaped on the text lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCheck = KVADRIX_CHECK_PROGRAM;
const fs::path kBatch = KVADRIX_BATCH_PROGRAM;
const fs::path kPlot = KVADRIX_PLOT_PROGRAM;

class CompanionOutput : public testing::Test {
protected:
    CompanionOutput() {
        // Half circles (I, J from the start: machine 2), which every mode has much to say about.
        std::string arcs, lines;
        for (int n = 0; n < 300; ++n) {
            arcs += "G1 X" + std::to_string(n) + " Y0 F100\nG2 X" + std::to_string(n) + " Y10 I0 J5\n";
        }
        for (int n = 1; n <= 5000; ++n) lines += "G1 X" + std::to_string(n) + " Y0 F100\n";
        writeFile(temp.path() / "arcs.up", arcs);
        writeFile(temp.path() / "lines.up", lines);
        RunResult cldata = run(kBatch, {"-m", "2", "-t", "T1", "lines.up"});
        EXPECT_EQ(0, cldata.status) << cldata.errors;
    }
    RunResult run(const fs::path& program, const std::vector<std::string>& arguments, RunOptions options = {},
                  const std::string& input = "") {
        options.arguments = arguments;
        options.captureErrors = true;
        options.environment = {"LC_ALL=C.UTF-8"};
        RunResult result = runProgram(program, temp.path(), input, options);
        EXPECT_FALSE(result.timedOut);
        return result;
    }
    TempDir temp;
};

// Every stream a companion writes a result to, with a result larger than
// any stream buffer.
struct Stream {
    const char* what;
    const fs::path* program;
    std::vector<std::string> arguments;
    std::string message;  // UTF-8, a part of standard error, after the program's name
    bool reportOnErrors = false;  // the notes go to standard error, as large as the result
};

const Stream kStreams[] = {
    // --- kvadrix-check
    {"GNU lines", &kCheck, {"-m", "2", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: "},
    {"JSON", &kCheck, {"-m", "2", "--format=json", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: "},
    {"SARIF", &kCheck, {"-m", "2", "--format=sarif", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: "},
    {"--stats", &kCheck, {"-m", "2", "--stats", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: "},
    {"JSON --stats", &kCheck, {"-m", "2", "--json", "--stats", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: "},
    {"--fix report", &kCheck, {"-m", "2", "--fix", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: "},
    {"--fix --diff", &kCheck, {"-m", "2", "--fix", "--diff", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: ", true},
    {"--fix -o -", &kCheck, {"-m", "2", "--fix", "-o", "-", "arcs.up"}, "kvadrix-check: стандартный вывод: не удалось записать: ", true},
    // --- kvadrix-plot
    {"picture", &kPlot, {"lines_t.dat"}, "kvadrix-plot: стандартный вывод: не удалось записать: "},
    {"page", &kPlot, {"--html", "-m", "2", "arcs.up"}, "kvadrix-plot: стандартный вывод: не удалось записать: "},
    {"page with --fix", &kPlot, {"--html", "--fix", "-m", "2", "arcs.up"}, "kvadrix-plot: стандартный вывод: не удалось записать: "},
    // --- kvadrix-batch: CLDATA of standard input
    {"CLDATA of '-'", &kBatch, {"-m", "2", "-t", "T1", "-"}, "-: Не может записать стандартный вывод!"},
};

std::string inputOf(const Stream& stream, const fs::path& work) {
    return stream.arguments.back() == "-" ? readFile(work / "lines.up") : "";
}

TEST_F(CompanionOutput, StandardOutputOnAFullDiskIsStatusThree) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const Stream& s : kStreams) {
        RunOptions options;
        options.console = ConsoleTarget::kPath;
        options.consolePath = "/dev/full";
        RunResult result = run(*s.program, s.arguments, options, inputOf(s, temp.path()));
        EXPECT_EQ(3, result.status) << s.what << ":\n" << result.errors.substr(0, 400);
        std::string expected = s.message + (s.message.back() == ' ' ? "нет места на диске\n" : "\n");
        EXPECT_NE(std::string::npos, result.errors.find(expected)) << s.what << ":\n" << result.errors.substr(0, 400);
    }
}

// ulimit -f: the write fails with EFBIG and the program says so, whatever the mode.
TEST_F(CompanionOutput, AFileSizeLimitIsStatusThreeNeverSigxfsz) {
    for (const Stream& s : kStreams) {
        RunOptions options;
        options.fileSizeLimit = 8 * 1024;
        RunResult result = run(*s.program, s.arguments, options, inputOf(s, temp.path()));
        EXPECT_EQ(3, result.status) << s.what << ":\n" << result.errors.substr(0, 400);
        if (s.reportOnErrors) continue;  // standard error met the limit too
        std::string expected = s.message + (s.message.back() == ' ' ? "файл слишком велик\n" : "\n");
        EXPECT_NE(std::string::npos, result.errors.find(expected)) << s.what << ":\n" << result.errors.substr(0, 400);
    }
}

// A newline in a name would split a line into one for another file, an
// escape sequence would reach the terminal: both are shown escaped.
TEST_F(CompanionOutput, ControlsInANameAreEscapedOnTheTextLines) {
    const std::string name = "a\nb\x1b]0;x\x07\xC2\x9b.up", shown = "a\\nb\\033]0;x\\a\\x9b.up";
    writeFile(temp.path() / name, "G1 X10 Y0 F100\nG2 X10 Y0 I0 J0\n");  // a whole circle: refused
    const std::string missing = "no\rsuch\x1b[2J.up", missingShown = "no\\rsuch\\033[2J.up";
    struct Case {
        const char* what;
        const fs::path* program;
        std::vector<std::string> arguments;
        bool onErrors;
        std::string line;  // UTF-8, the beginning of a line of the stream
    };
    const Case cases[] = {
        {"a finding", &kCheck, {"-m", "1", name}, false, shown + ":2:1: error: "},
        {"--stats", &kCheck, {"-m", "1", "--stats", name}, false, shown + ": блоков 2;"},
        {"a file check cannot read", &kCheck, {"-m", "1", missing}, true, "kvadrix-check: " + missingShown + ": "},
        {"a --fix note", &kCheck, {"-m", "1", "--fix", "--diff", name}, true, shown + ":2: note: исправлено: "},
        {"a refused arc", &kBatch, {"-m", "1", "-t", "T1", name}, true, shown + ":2: warning: "},
        {"a file batch cannot read", &kBatch, {"-m", "1", "-t", "T1", missing}, true, missingShown + ": "},
        {"a file plot cannot read", &kPlot, {"--html", "-m", "1", missing}, true, "kvadrix-plot: " + missingShown + ": "},
    };
    for (const Case& c : cases) {
        RunResult result = run(*c.program, c.arguments);
        const std::string& stream = c.onErrors ? result.errors : result.console;
        EXPECT_TRUE(stream.starts_with(c.line) || stream.find("\n" + c.line) != std::string::npos)
            << c.what << ":\n" << stream.substr(0, 400);
        EXPECT_EQ(std::string::npos, stream.find('\x1b')) << c.what;
        EXPECT_EQ(std::string::npos, stream.find("\xC2\x9b")) << c.what;
    }
}

}  // namespace
}  // namespace kvadrix::test
