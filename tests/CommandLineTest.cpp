// One command-line convention for every companion program: the same wrong
// command lines, missing files, --help and --version against kvadrix-check,
// kvadrix-batch and kvadrix-plot, with the same statuses and Russian texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

// A companion and the command line that converts or checks one part
// program for a machine: the options before the machine, and after it; and
// one whose output would replace the part program A.UP.
struct Companion {
    const char* name;
    fs::path program;
    std::vector<std::string> before, after;
    std::vector<std::string> outputOverInput;

    std::vector<std::string> commandLine(const std::string& machine, const std::vector<std::string>& rest) const {
        std::vector<std::string> words = before;
        words.insert(words.end(), {"-m", machine});
        words.insert(words.end(), after.begin(), after.end());
        words.insert(words.end(), rest.begin(), rest.end());
        return words;
    }
};

void PrintTo(const Companion& companion, std::ostream* out) { *out << companion.name; }

const Companion kCompanions[] = {
    {"kvadrix-check", KVADRIX_CHECK_PROGRAM, {}, {}, {"--fix", "-m", "1", "-o", "./A.UP", "A.UP"}},
    {"kvadrix-batch", KVADRIX_BATCH_PROGRAM, {}, {"-t", "T1"}, {"-m", "1", "-t", "T1", "A.NC", "A_t.dat"}},
    {"kvadrix-plot", KVADRIX_PLOT_PROGRAM, {"--html"}, {}, {"--html", "-m", "1", "-o", "./A.UP", "A.UP"}},
};

// A Cyrillic letter in code page 866 (А-п, р-я, Ё, ё), as the programs write
// to a file.
bool hasCyrillic(const std::string& bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xF1)) return true;
    }
    return false;
}

struct Case {
    const char* what;
    std::string machine;
    std::vector<std::string> rest;  // after the machine and the companion's own options
    int status;
    std::string message;  // UTF-8, a part of standard error; empty: any Russian text
};

const Case kCases[] = {
    // --- a wrong command line: status 2, nothing done, the way to --help shown
    {"machine 9", "9", {"A.UP"}, 2, "номер станка - 1, 2 или 3, а не '9'"},
    {"machine 0", "0", {"A.UP"}, 2, "номер станка - 1, 2 или 3, а не '0'"},
    {"machine 01", "01", {"A.UP"}, 2, "номер станка - 1, 2 или 3, а не '01'"},
    {"machine one", "one", {"A.UP"}, 2, "номер станка - 1, 2 или 3, а не 'one'"},
    {"empty machine", "", {"A.UP"}, 2, "номер станка - 1, 2 или 3, а не ''"},
    {"unknown option", "1", {"--no-such-option", "A.UP"}, 2, "неизвестный ключ --no-such-option"},
    {"unknown short option", "1", {"-Y", "A.UP"}, 2, "неизвестный ключ -Y"},
    {"option without its value", "1", {"A.UP", "-m"}, 2, "ключу -m нужно значение"},
    {"no part program", "1", {}, 2, "не указан"},
    {"empty output name", "1", {"-o", "", "A.UP"}, 2, "пустое имя в ключе -o"},
    {"output named twice", "1", {"-o", "x", "--output=y", "A.UP"}, 2, "ключ -o назван дважды"},
    // --- a file that cannot be read: status 3
    {"missing part program", "1", {"NOSUCH.UP"}, 3, ""},
    {"a folder for a part program", "1", {"D"}, 3, ""},
    // --- and the command line that works, so the cases above differ from it only in what they name
    {"clean part program", "1", {"A.UP"}, 0, ""},
};

class CompanionCommandLine : public testing::TestWithParam<Companion> {
protected:
    CompanionCommandLine() {
        writeFile(temp.path() / "A.UP", "G1 X10 Y0 F100\nG1 X10 Y10\n");
        fs::create_directory(temp.path() / "D");
    }
    RunResult run(const std::vector<std::string>& arguments) {
        RunResult result = runCommand(GetParam().program, arguments, temp.path());
        EXPECT_FALSE(result.timedOut);
        return result;
    }
    TempDir temp;
};

TEST_P(CompanionCommandLine, SameStatusesAndRussianMessages) {
    const Companion& companion = GetParam();
    const std::string program = companion.name;
    for (const Case& c : kCases) {
        RunResult result = run(companion.commandLine(c.machine, c.rest));
        EXPECT_EQ(c.status, result.status) << c.what << ":\n" << result.errors;
        if (c.status == 0) {
            EXPECT_EQ("", result.errors) << c.what;
            continue;
        }
        EXPECT_TRUE(hasCyrillic(result.errors)) << c.what << ": " << result.errors;
        EXPECT_EQ(std::string::npos, result.errors.find("No such file")) << c.what << ": " << result.errors;
        if (!c.message.empty()) {
            EXPECT_NE(std::string::npos, result.errors.find(std::string(c.message))) << c.what;
        }
        if (c.status == 2) {
            EXPECT_EQ(0u, result.errors.rfind(program + ": ", 0)) << c.what << ": " << result.errors;
            EXPECT_NE(std::string::npos, result.errors.find(std::string("Справка: " + program + " --help\n"))) << c.what;
            EXPECT_EQ("", result.console) << c.what;
        }
    }
}

// An output that names an input is a wrong command line, and nothing is written.
TEST_P(CompanionCommandLine, RefusesAnOutputOverAnInput) {
    writeFile(temp.path() / "A.NC", "G1 X1\n");
    writeFile(temp.path() / "A_t.dat", "G1 X2\n");  // a part program too, for kvadrix-batch
    auto before = regularFiles(temp.path());
    RunResult result = run(GetParam().outputOverInput);
    EXPECT_EQ(2, result.status) << result.errors;
    EXPECT_TRUE(hasCyrillic(result.errors)) << result.errors;
    EXPECT_EQ(before, regularFiles(temp.path()));
}

TEST_P(CompanionCommandLine, HelpAndVersion) {
    const std::string program = GetParam().name;
    RunResult help = run({"--help"});
    EXPECT_EQ(0, help.status) << help.errors;
    EXPECT_EQ(0u, help.console.find(std::string("Использование: " + program + " "))) << help.console;
    EXPECT_NE(std::string::npos, help.console.find(std::string("Код возврата: 0 "))) << help.console;
    EXPECT_EQ(help.console, run({"-h"}).console);

    RunResult version = run({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.console.find(program + " " KVADRIX_VERSION "\nCopyright (c) 2026 The Kvadrix developers\n"))
        << version.console;
    EXPECT_NE(std::string::npos, version.console.find(std::string("Лицензия MIT"))) << version.console;
}

INSTANTIATE_TEST_SUITE_P(Companions, CompanionCommandLine, testing::ValuesIn(kCompanions),
                         [](const testing::TestParamInfo<Companion>& info) { return testName(info.param.name); });

}  // namespace
}  // namespace kvadrix::test
