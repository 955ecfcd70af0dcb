/*
 * Checks two parts of the dialogue with tables of typed text against expected results: the output
 * name made from a typed file name, and the reading of a number and then a token from one stream.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "Decoder.h"  // the edition's outputName
#include "Dialogue.h"

namespace kvadrix {
namespace {

// The name ends before the first dot past index 0 or after 15 characters, whichever comes first,
// with path separators counted like letters. "C:\WORK\PARTS\P" is exactly 15 characters, and
// "..\PROG\P1.UP" has a dot at index 1, so only "." is left.
TEST(OutputName, CutsAtTheFirstDotAfterTheFirstCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"PART1.UP", "PART1_t.dat"},
        {"A.B.C", "A_t.dat"},
        {"ABC", "ABC_t.dat"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN_t.dat"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO_t.dat"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO_t.dat"},
        {".PROG", ".PROG_t.dat"},
        {"..\\PROG\\P1.UP", "._t.dat"},
        {"DIR.V2\\PART", "DIR_t.dat"},
        {"C:\\WORK\\PARTS\\PROGRAM1", "C:\\WORK\\PARTS\\P_t.dat"},
        {"../parts/p1.up", "._t.dat"},
        {"parts/p1.up", "parts/p1_t.dat"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(expected, outputName(typed)) << typed;
}

struct AnswerCase {
    const char* typed;
    int number;
    const char* rest;  // the next token after the number
};

TEST(AnswerReader, ReadsANumberLikeAFormattedRead) {
    const AnswerCase cases[] = {
        {"3 T12\n", 3, "T12"},
        {"  \n\t2\nT5", 2, "T5"},
        {"3abc\n", 3, "abc"},
        {"abc\n", 0, "abc"},
        {"-5 T", -5, "T"},
        {"+7 T", 7, "T"},
        {"-abc", 0, "-abc"},
        {"- 5", 0, "-"},
        {"99999999999 T", INT_MAX, "T"},
        {"-99999999999 T", INT_MIN, "T"},
        {"", 0, ""},
    };
    for (const AnswerCase& c : cases) {
        std::FILE* in = std::tmpfile();
        std::fputs(c.typed, in);
        std::rewind(in);
        AnswerReader reader(in);
        EXPECT_EQ(c.number, reader.readNumber(0)) << c.typed;
        // Reading the token second shows what the number left in the stream: "-abc" gives 0 and
        // keeps its sign.
        EXPECT_EQ(c.rest, reader.readToken()) << c.typed;
        std::fclose(in);
    }
}

}  // namespace
}  // namespace kvadrix
