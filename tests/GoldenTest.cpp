// Golden end-to-end cases. Each folder under golden/ holds the typed answers
// (`answers`), the files the operator has (`in/`), and per program that the
// case is meant for (`kvadrix/`, `kvadrix-legacy/`) the expected console
// bytes, exit status and the files the run leaves or changes (`files/`).
// KVADRIX_RECORD=1 re-records the expectations from the programs as built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    std::string name;
    std::string program;
};

void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name << " (" << golden.program << ")"; }

std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    for (const auto& entry : fs::directory_iterator(KVADRIX_GOLDEN_DIR)) {
        for (const char* program : {"kvadrix", "kvadrix-legacy"}) {
            if (fs::exists(entry.path() / program)) cases.push_back({entry.path().filename().string(), program});
        }
    }
    std::sort(cases.begin(), cases.end(),
              [](const GoldenCase& a, const GoldenCase& b) { return a.name + a.program < b.name + b.program; });
    return cases;
}

fs::path programPath(const std::string& program) {
    return program == "kvadrix" ? fs::path(KVADRIX_PROGRAM) : fs::path(KVADRIX_LEGACY_PROGRAM);
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesRecordedRun) {
    const GoldenCase& golden = GetParam();
    fs::path caseDir = fs::path(KVADRIX_GOLDEN_DIR) / golden.name;
    fs::path expectedDir = caseDir / golden.program;

    TempDir temp;
    fs::path work = temp.path() / "work";
    fs::create_directory(work);
    if (fs::exists(caseDir / "in")) fs::copy(caseDir / "in", work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto before = regularFiles(work);

    RunResult run = runProgram(programPath(golden.program), work, readFile(caseDir / "answers"));
    ASSERT_FALSE(run.timedOut);
    auto after = regularFiles(work);

    // The files the run created or changed.
    std::map<std::string, std::string> produced = changedFiles(before, after);

    if (std::getenv("KVADRIX_RECORD") != nullptr) {
        fs::remove_all(expectedDir);
        fs::create_directories(expectedDir / "files");
        writeFile(expectedDir / "console", run.console);
        writeFile(expectedDir / "status", std::to_string(run.status) + "\n");
        for (const auto& [name, bytes] : produced) {
            fs::create_directories((expectedDir / "files" / name).parent_path());
            writeFile(expectedDir / "files" / name, bytes);
        }
        GTEST_SKIP() << "recorded " << expectedDir;
    }

    EXPECT_EQ(readFile(expectedDir / "console"), run.console) << "console bytes";
    EXPECT_EQ(std::stoi(readFile(expectedDir / "status")), run.status) << "exit status";
    auto expected = regularFiles(expectedDir / "files");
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

std::string caseName(const testing::TestParamInfo<GoldenCase>& info) {
    std::string name = info.param.name + "_" + info.param.program;
    return testName(name);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(goldenCases()), caseName);

}  // namespace
}  // namespace kvadrix::test
