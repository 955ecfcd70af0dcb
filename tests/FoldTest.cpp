// One finding for one fact: what repeats from line to line is told on its
// first lines and then once for the file; what the machines lack is one error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Check.h"
#include "Fold.h"

namespace kvadrix::check {
namespace {

std::string repeated(const std::string& line, int times) {
    std::string program;
    for (int i = 0; i < times; ++i) program += line;
    return program;
}

std::vector<Finding> folded(const std::string& program, bool each = false) {
    std::vector<Finding> shown;
    FindingFolder folder([&](const Finding& f) { shown.push_back(f); }, each);
    CheckJob job;
    job.inputText = program;
    job.machineNumber = 1;
    job.onFinding = [&](const Finding& f) { folder.add(f); };
    checkProgram(job);
    folder.finish();
    return shown;
}

long countOf(const std::vector<Finding>& findings, Code code, Severity severity) {
    long count = 0;
    for (const Finding& f : findings) count += f.code == code && f.severity == severity;
    return count;
}

TEST(Fold, RepeatsAreShownOnTheirFirstLinesThenOnce) {
    std::vector<Finding> shown = folded(repeated("G1 X1 y2 F100\n", 10));
    ASSERT_EQ(kRepeatsShown + 1, countOf(shown, Code::kLowerCaseWord, Severity::kWarning));
    const Finding& told = shown.back();
    EXPECT_EQ(Code::kLowerCaseWord, told.code);
    EXPECT_EQ(kRepeatsShown + 1, told.line);  // the first line not shown on its own
    EXPECT_EQ(10 - kRepeatsShown - 1, told.moreLines);
    EXPECT_EQ(std::vector<long>({5, 6, 7, 8, 9, 10}), told.moreAt);
    EXPECT_NE(std::string::npos, told.text.find("то же еще в 7 строках: 4, 5, 6, 7, 8, 9, 10")) << told.text;

    // Each fact on its own: a lower-case x is not the y told above.
    std::vector<Finding> two = folded(repeated("G1 X1 y2 F100\n", 5) + repeated("G1 x1 Y2\n", 2));
    EXPECT_EQ(kRepeatsShown + 1 + 2, countOf(two, Code::kLowerCaseWord, Severity::kWarning));
}

TEST(Fold, WhatTheMachinesLackIsOneErrorForTheFile) {
    std::vector<Finding> shown = folded("G1 X1 A5 F100\n" + repeated("G1 X2 A6 C1\n", 50) + "#1=5\nO100\n");
    ASSERT_EQ(1, countOf(shown, Code::kUnreadWord, Severity::kError));
    EXPECT_EQ(0, countOf(shown, Code::kUnreadWord, Severity::kWarning));
    const Finding& told = shown.back();
    EXPECT_EQ(1, told.line);
    EXPECT_EQ(52 - 1 + 1, told.moreLines);  // lines 2 to 53
    for (const char* name : {"оси A, C;", "параметры #;", "подпрограммы O:"})
        EXPECT_NE(std::string::npos, told.text.find(name)) << told.text;
}

TEST(Fold, MotionFindingsAndEachAreNeverFolded) {
    // A value read as 0 moves the machine on every line it is on.
    std::string program = repeated("G1 X Y1 F100\n", 10);
    EXPECT_EQ(10, countOf(folded(program), Code::kValueMissing, Severity::kError));
    std::string letters = repeated("G1 X1 y2 F100\n", 10);
    EXPECT_EQ(10, countOf(folded(letters, true), Code::kLowerCaseWord, Severity::kWarning));
}

}  // namespace
}  // namespace kvadrix::check
