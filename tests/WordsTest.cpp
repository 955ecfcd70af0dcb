#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Decoder.h"

namespace kvadrix {
namespace {

struct WordCase {
    const char* block;
    char letter;
    int count;
    const char* value;  // nullptr: the word buffer must stay untouched
};

TEST(ExtractWord, FindsTheFirstWordOfALetter) {
    const WordCase cases[] = {
        // --- ordinary words: the value runs over digits, blanks, signs and points
        {"N10 G01 X-12.5 Y3\n", 'X', 6, "-12.5 "},
        {"N10 G01 X-12.5 Y3\n", 'G', 3, "01 "},
        {"X 12\n", 'X', 3, " 12"},
        {"X10 20\n", 'X', 5, "10 20"},
        {"X1.5E3\n", 'X', 3, "1.5"},
        {"X5 X7\n", 'X', 2, "5 "},
        {"N1 M3 S500\n", 'S', 3, "500"},
        // --- G, X, Y, Z right before a letter or the line end: a one-character value
        {"XY5\n", 'X', 1, "Y"},
        {"XY5\n", 'Y', 1, "5"},
        {"G1 X\n", 'X', 1, "\n"},
        {"G\n", 'G', 1, "\n"},
        // --- I, J, F have no such case
        {"I J5\n", 'I', 1, " "},
        {"IJ5\n", 'I', 0, nullptr},
        {"F\n", 'F', 0, nullptr},
        {"X1 F", 'F', 0, nullptr},
        {"X1 G", 'G', 0, nullptr},
        // --- what stops or hides a word
        {"X\t5\n", 'X', 0, nullptr},
        {"x10 y20 g1\n", 'X', 0, nullptr},
        {"x10 y20 g1\n", 'G', 0, nullptr},
        {"Y5\n", 'X', 0, nullptr},
        {"(\x8a\xe0\xe3\xa3 X1)\n", 'X', 1, "1"},
    };
    for (const WordCase& c : cases) {
        char word[20] = "untouched";
        int count = extractWord(c.block, c.letter, word, sizeof word);
        EXPECT_EQ(c.count, count) << c.block << " letter " << c.letter;
        EXPECT_STREQ(c.value != nullptr ? c.value : "untouched", word) << c.block << " letter " << c.letter;
        const char* at = std::strchr(c.block, c.letter);
        if (at != nullptr) {
            EXPECT_EQ(count != 0, hasValue(at)) << c.block << " letter " << c.letter;
        }
    }
}

TEST(ExtractWord, CutsALongValueToTheBuffer) {
    std::string block = "X12.5" + std::string(60, ' ') + "\n";
    char word[20];
    EXPECT_EQ(19, extractWord(block.c_str(), 'X', word, sizeof word));
    EXPECT_EQ("12.5" + std::string(15, ' '), word);

    char gWord[10];
    EXPECT_EQ(9, extractWord("G000000000000000000000001\n", 'G', gWord, sizeof gWord));
    EXPECT_STREQ("000000000", gWord);
}

}  // namespace
}  // namespace kvadrix
