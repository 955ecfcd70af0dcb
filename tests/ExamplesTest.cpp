// The bundled examples, converted by both built programs exactly as the
// README and the manual page tell an operator to: examples/NAME.answers
// answers the dialogue for examples/NAME.up, and examples/NAME_t.dat is the
// CLDATA file the conversion must leave, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

struct ExampleCase {
    std::string name;     // examples/NAME.answers
    std::string program;  // kvadrix or kvadrix-legacy
};

void PrintTo(const ExampleCase& example, std::ostream* out) { *out << example.name << " (" << example.program << ")"; }

std::vector<ExampleCase> exampleCases() {
    std::vector<ExampleCase> cases;
    for (const auto& entry : fs::directory_iterator(KVADRIX_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".answers") continue;
        for (const char* program : {"kvadrix", "kvadrix-legacy"}) cases.push_back({entry.path().stem().string(), program});
    }
    std::sort(cases.begin(), cases.end(),
              [](const ExampleCase& a, const ExampleCase& b) { return a.name + a.program < b.name + b.program; });
    return cases;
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

class Example : public testing::TestWithParam<ExampleCase> {};

TEST_P(Example, ConvertsToTheBundledResult) {
    const ExampleCase& example = GetParam();
    fs::path examples(KVADRIX_EXAMPLES_DIR);
    std::string answers = readFile(examples / (example.name + ".answers"));
    std::string partProgram = typedFileName(answers);
    ASSERT_EQ(example.name + ".up", partProgram) << "the answers name the example's own part program";
    fs::path expected = examples / (example.name + "_t.dat");
    ASSERT_TRUE(fs::exists(expected)) << expected;

    TempDir temp;
    fs::path work = temp.path() / "work";
    fs::create_directory(work);
    fs::copy_file(examples / partProgram, work / partProgram);
    fs::path program = example.program == "kvadrix" ? fs::path(KVADRIX_PROGRAM) : fs::path(KVADRIX_LEGACY_PROGRAM);
    RunResult run = runProgram(program, work, answers);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string::npos, run.console.find(kArcWarning)) << "every arc of an example is a quarter arc";
    EXPECT_EQ(readFile(expected), readFile(work / (example.name + "_t.dat")));
}

std::string caseName(const testing::TestParamInfo<ExampleCase>& info) {
    std::string name = info.param.name + "_" + info.param.program;
    return testName(name);
}

INSTANTIATE_TEST_SUITE_P(Bundled, Example, testing::ValuesIn(exampleCases()), caseName);

}  // namespace
}  // namespace kvadrix::test
