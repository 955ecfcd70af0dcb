// The checker's fuzz harness without libFuzzer: its seeds (a finding of
// every code) and every kept finding of the fuzzers, on every machine and
// edition, each must give GNU lines and UTF-8 JSON and SARIF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CheckHarness.h"
#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> programs() {
    std::vector<fs::path> paths;
    for (const char* folder : {KVADRIX_CHECK_SEEDS_DIR, KVADRIX_REGRESSIONS_DIR}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class CheckFuzzReplay : public testing::TestWithParam<fs::path> {};

TEST_P(CheckFuzzReplay, ChecksWithoutAFinding) {
    std::string program = readFile(GetParam());
    for (char control : {0, 1, 2, 16, 17, 18}) {
        std::string bytes = control + program;
        EXPECT_EQ("", fuzz::checkInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << int(control);
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, CheckFuzzReplay, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<fs::path>& info) { return testName(info.param.filename().string()); });

}  // namespace
}  // namespace kvadrix::test
