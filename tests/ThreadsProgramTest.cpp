// Generated part programs of 10^5 blocks through both programs, on one
// processor and on every one the test may use: the same CLDATA file, console
// text and exit status, whether the arcs are cut on one thread or on
// several. Straight moves only, three arcs in ten and arcs only, on every
// machine. An all-arc file is about 140 MB, so the folder is in memory
// (/dev/shm) where there is one.
#include <gtest/gtest.h>

#include "Generator.h"
#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

struct GeneratedCase {
    int machine;
    int arcPercent;
    const char* program;
};

void PrintTo(const GeneratedCase& c, std::ostream* out) {
    *out << fs::path(c.program).filename().string() << ", machine " << c.machine << ", " << c.arcPercent << " % arcs";
}

std::vector<GeneratedCase> generatedCases() {
    std::vector<GeneratedCase> cases;
    for (const char* program : {KVADRIX_PROGRAM, KVADRIX_LEGACY_PROGRAM}) {
        for (int machine : {1, 2, 3}) {
            for (int arcPercent : {0, 30, 100}) cases.push_back({machine, arcPercent, program});
        }
    }
    return cases;
}

class GeneratedProgram : public testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedProgram, SameOnOneProcessorAsOnAll) {
    const GeneratedCase& c = GetParam();
    TempDir temp(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    fs::path work = temp.path() / "work";
    fs::create_directory(work);
    std::FILE* program = std::fopen((work / "P.UP").c_str(), "w");
    ASSERT_NE(nullptr, program);
    bench::writeProgram(program, {c.machine, 5, 100000, c.arcPercent});
    std::fclose(program);
    std::string answers = "P.UP\n" + std::to_string(c.machine) + "\nT1\n";

    RunOptions oneProcessor;
    oneProcessor.processors = 1;
    oneProcessor.timeoutSeconds = 300;
    RunResult one = runProgram(c.program, work, answers, oneProcessor);
    std::string oneFile = readFile(work / "P_t.dat");
    fs::remove(work / "P_t.dat");
    RunOptions allProcessors;
    allProcessors.timeoutSeconds = 300;
    RunResult all = runProgram(c.program, work, answers, allProcessors);
    std::string allFile = readFile(work / "P_t.dat");

    ASSERT_FALSE(one.timedOut || all.timedOut);
    EXPECT_EQ(0, one.status);
    EXPECT_EQ(one.status, all.status);
    EXPECT_EQ(one.console, all.console);
    EXPECT_GT(oneFile.size(), 3000000u);
    // Compared whole, but not printed: the files are tens of megabytes.
    EXPECT_TRUE(oneFile == allFile) << "the CLDATA files differ, " << oneFile.size() << " and " << allFile.size()
                                    << " bytes";
}

INSTANTIATE_TEST_SUITE_P(TenToTheFifthBlocks, GeneratedProgram, testing::ValuesIn(generatedCases()),
                         [](const testing::TestParamInfo<GeneratedCase>& info) {
                             return testName(fs::path(info.param.program).filename().string() + "_machine" +
                                             std::to_string(info.param.machine) + "_" +
                                             std::to_string(info.param.arcPercent) + "_percent_arcs");
                         });

}  // namespace
}  // namespace kvadrix::test
