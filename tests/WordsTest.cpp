#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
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

// The reader that the checker and the mender use on a line's text must see
// what the conversion reads: which words are read, and the number of each.
TEST(WordReader, AgreesWithTheConversionOnRandomBlocks) {
    const std::string alphabet = "XYZIJFGxN012345678 .+-()[;\n\t#";
    std::mt19937 random(17);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        for (int n = int(random() % 30); n > 0; --n) {
            // Now and then a run of blanks as long as a word buffer, where the value text is cut.
            if (random() % 16 == 0) text += std::string(15 + random() % 10, ' ');
            text += alphabet[random() % alphabet.size()];
        }
        text.resize(std::min<std::size_t>(text.size(), kBlockTextLimit - 1));
        if (random() % 2 == 0) text += '\n';

        Decoder decoder;
        decoder.machineNumber = kMachineNeuron;
        decoder.centreI = decoder.centreJ = NAN;
        BlockBuffer block;
        std::memcpy(block.bytes, text.data(), text.size());
        decoder.interpretBlock(block);

        struct Read {
            char letter;
            bool read;
            float value;
        };
        const Decoder::BlockFields& b = decoder.thisBlock;
        const Read reads[] = {
            {'X', b.noX == 0, b.wordX}, {'Y', b.noY == 0, b.wordY}, {'Z', b.noZ == 0, b.wordZ},
            {'I', !std::isnan(decoder.centreI), b.wordI}, {'J', !std::isnan(decoder.centreJ), b.wordJ},
            {'F', b.feedPending == 1, b.feed},
        };
        for (const Read& r : reads) {
            words::Word word = words::findWord(text, r.letter);
            ASSERT_EQ(r.read, word.read) << text << " letter " << r.letter;
            float expected = 0;
            std::string_view number = words::numberText(text, word);
            if (!number.empty()) {
                if (number[0] == '+') number.remove_prefix(1);
                std::from_chars(number.data(), number.data() + number.size(), expected);
            }
            ASSERT_EQ(expected, r.value) << text << " letter " << r.letter;
        }
    }
}

TEST(WordReader, TellsCommentsApart) {
    struct Case {
        const char* text;
        const char* marks;  // '#' where a character belongs to a comment
    };
    const Case cases[] = {
        {"G1 X5 (A X1) Y2", "      ######   "},
        {"(A)(B) X1 ;C (D", "######    #####"},
        {"X1 (open", "   #####"},
        {"(a;b) X1", "#####   "},
    };
    for (const Case& c : cases) {
        std::vector<words::Comment> spans = words::comments(c.text);
        std::string marks(std::strlen(c.text), ' ');
        for (const words::Comment& s : spans) marks.replace(s.begin, s.end - s.begin, s.end - s.begin, '#');
        EXPECT_EQ(c.marks, marks) << c.text;
    }
    EXPECT_EQ(2u, words::comments("(A)(B)").size());
    EXPECT_TRUE(words::comments("(A) X").front().closed);
    EXPECT_FALSE(words::comments("(A X").front().closed);
}

}  // namespace
}  // namespace kvadrix
