// Every finding of the fuzzers that was ever fixed (fuzz/regressions/ for
// the conversion, fuzz/mend-regressions/ for the mender, fuzz/page-regressions/
// for the review page's writer), run once more through the fuzzers' own
// harness, without libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Run.h"
#if KVADRIX_REPLAY_MENDER
#include "MendHarness.h"
#elif KVADRIX_REPLAY_PAGE
#include "PageHarness.h"
#else
#include "Harness.h"
#endif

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

TEST_P(FuzzRegression, RunsWithoutAFinding) {
    std::string bytes = readFile(fs::path(KVADRIX_REGRESSIONS_DIR) / GetParam());
    ASSERT_FALSE(bytes.empty());
    auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
#if KVADRIX_REPLAY_MENDER
    EXPECT_EQ("", fuzz::mendInput(data, bytes.size()));
#elif KVADRIX_REPLAY_PAGE
    EXPECT_EQ("", fuzz::pageInput(data, bytes.size()));
#else
    EXPECT_EQ("", fuzz::convertInput(data, bytes.size()));
#endif
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(regressions()),
                         [](const testing::TestParamInfo<std::string>& info) { return testName(info.param); });

}  // namespace
}  // namespace kvadrix::test
