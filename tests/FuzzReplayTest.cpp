// Every finding of the fuzzers that was ever fixed (fuzz/regressions/), run
// once more through the fuzzers' own harness, without libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Harness.h"
#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> regressions() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(KVADRIX_REGRESSIONS_DIR)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FuzzRegression : public testing::TestWithParam<std::string> {};

TEST_P(FuzzRegression, ConvertsWithoutAFinding) {
    std::string bytes = readFile(fs::path(KVADRIX_REGRESSIONS_DIR) / GetParam());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ("", fuzz::convertInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(regressions()),
                         [](const testing::TestParamInfo<std::string>& info) { return testName(info.param); });

}  // namespace
}  // namespace kvadrix::test
