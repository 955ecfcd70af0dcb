// End-to-end runs of both programs, compared byte for byte.
//
// Golden cases: each folder under golden/ holds the typed answers
// (`answers`), the files the operator has (`in/`), and per program that the
// case is meant for (`kvadrix/`, `kvadrix-legacy/`) the expected console
// bytes, exit status and the files the run leaves or changes (`files/`).
// KVADRIX_RECORD=1 re-records them from the programs as built.
//
// The bundled examples, run as the README tells an operator to:
// examples/NAME.answers answers the dialogue for examples/NAME.up, and
// examples/NAME_t.dat is the one file the run must leave, byte for byte.
//
// Each case runs twice: on every processor the test may use, as an
// operator runs the program, and on one, where it converts on one thread;
// both must give the recorded bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

// One run: what the operator has and types, and where its expectations are.
struct EndToEndCase {
    std::string name;     // the golden folder, or the example's name
    std::string program;  // kvadrix or kvadrix-legacy
    fs::path answers;     // the typed answers
    fs::path inputs;      // a golden case's in/ folder, or the example's part program
    fs::path expected;    // a golden case's <program>/ folder; empty for an example
    fs::path result;      // an example's bundled CLDATA file
    int processors = 0;   // the processors the program may use (RunOptions); 0 all
};

void PrintTo(const EndToEndCase& c, std::ostream* out) {
    *out << c.name << " (" << c.program << (c.processors == 1 ? ", one processor" : "") << ")";
}

// Every case on all processors, then on one.
std::vector<EndToEndCase> onOneProcessorToo(std::vector<EndToEndCase> cases) {
    std::size_t count = cases.size();
    for (std::size_t i = 0; i < count; ++i) {
        cases.push_back(cases[i]);
        cases.back().processors = 1;
    }
    return cases;
}

std::vector<EndToEndCase> sorted(std::vector<EndToEndCase> cases) {
    std::sort(cases.begin(), cases.end(),
              [](const EndToEndCase& a, const EndToEndCase& b) { return a.name + a.program < b.name + b.program; });
    return cases;
}

std::vector<EndToEndCase> goldenCases() {
    std::vector<EndToEndCase> cases;
    for (const auto& entry : fs::directory_iterator(KVADRIX_GOLDEN_DIR)) {
        const fs::path& dir = entry.path();
        for (const char* program : {"kvadrix", "kvadrix-legacy"}) {
            if (fs::exists(dir / program)) {
                cases.push_back({dir.filename().string(), program, dir / "answers", dir / "in", dir / program, {}});
            }
        }
    }
    return onOneProcessorToo(sorted(cases));
}

std::vector<EndToEndCase> exampleCases() {
    std::vector<EndToEndCase> cases;
    for (const auto& entry : fs::directory_iterator(KVADRIX_EXAMPLES_DIR)) {
        const fs::path& answers = entry.path();
        if (answers.extension() != ".answers") continue;
        std::string name = answers.stem().string();
        fs::path examples = answers.parent_path();
        for (const char* program : {"kvadrix", "kvadrix-legacy"}) {
            cases.push_back({name, program, answers, examples / (name + ".up"), {}, examples / (name + "_t.dat")});
        }
    }
    return onOneProcessorToo(sorted(cases));
}

// The first answer is the part program's file name.
std::string typedFileName(const std::string& answers) {
    std::istringstream words(answers);
    std::string name;
    words >> name;
    return name;
}

// The warning of an arc that was refused, as code page 866 bytes: "Внимание".
const std::string kArcWarning = "\x82\xad\xa8\xac\xa0\xad\xa8\xa5";

fs::path programPath(const std::string& program) {
    return program == "kvadrix" ? fs::path(KVADRIX_PROGRAM) : fs::path(KVADRIX_LEGACY_PROGRAM);
}

class EndToEnd : public testing::TestWithParam<EndToEndCase> {};

TEST_P(EndToEnd, MatchesRecordedRun) {
    const EndToEndCase& c = GetParam();
    if (!fs::exists(programPath(c.program))) GTEST_SKIP() << programPath(c.program) << " is not built";
    std::string answers = readFile(c.answers);

    TempDir temp;
    fs::path work = temp.path() / "work";
    fs::create_directory(work);
    if (fs::is_directory(c.inputs)) {
        fs::copy(c.inputs, work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } else if (fs::exists(c.inputs)) {
        fs::copy_file(c.inputs, work / c.inputs.filename());
    }
    auto before = regularFiles(work);

    RunOptions options;
    options.processors = c.processors;
    RunResult run = runProgram(programPath(c.program), work, answers, options);
    ASSERT_FALSE(run.timedOut);
    auto after = regularFiles(work);

    // The files the run created or changed.
    std::map<std::string, std::string> produced = changedFiles(before, after);

    if (!c.expected.empty() && std::getenv("KVADRIX_RECORD") != nullptr) {
        fs::remove_all(c.expected);
        fs::create_directories(c.expected / "files");
        writeFile(c.expected / "console", run.console);
        writeFile(c.expected / "status", std::to_string(run.status) + "\n");
        for (const auto& [name, bytes] : produced) {
            fs::create_directories((c.expected / "files" / name).parent_path());
            writeFile(c.expected / "files" / name, bytes);
        }
        GTEST_SKIP() << "recorded " << c.expected;
    }

    std::map<std::string, std::string> expected;
    if (c.expected.empty()) {  // a bundled example
        EXPECT_EQ(c.inputs.filename(), typedFileName(answers)) << "the answers name the example's own part program";
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(std::string::npos, run.console.find(kArcWarning)) << "every arc of an example is a quarter arc";
        expected[c.result.filename().string()] = readFile(c.result);
    } else {
        EXPECT_EQ(readFile(c.expected / "console"), run.console) << "console bytes";
        EXPECT_EQ(std::stoi(readFile(c.expected / "status")), run.status) << "exit status";
        expected = regularFiles(c.expected / "files");
    }
    for (const auto& [name, bytes] : expected) {
        auto actual = produced.find(name);
        if (actual == produced.end()) {
            ADD_FAILURE() << "missing or unchanged file " << name;
        } else {
            EXPECT_EQ(bytes, actual->second) << "file " << name;
        }
    }
    for (const auto& [name, bytes] : produced) {
        EXPECT_TRUE(expected.count(name)) << "unexpected file " << name;
    }
}

std::string caseName(const testing::TestParamInfo<EndToEndCase>& info) {
    std::string name = info.param.name + "_" + info.param.program + (info.param.processors == 1 ? "_one_processor" : "");
    return testName(name);
}

INSTANTIATE_TEST_SUITE_P(Golden, EndToEnd, testing::ValuesIn(goldenCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Examples, EndToEnd, testing::ValuesIn(exampleCases()), caseName);

}  // namespace
}  // namespace kvadrix::test
