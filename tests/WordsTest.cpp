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

// The value text of the first word of a letter, as the conversion copies it
// into a word buffer of `capacity` characters; null when the word is not read.
const char* valueText(const char* block, char letter, int capacity, std::string& value) {
    const char* at = std::strchr(block, letter);
    if (at == nullptr || !hasValue(at)) return nullptr;
    value = std::string(wordValue(at, capacity));
    return value.c_str();
}

TEST(WordValue, IsTheTextOfTheFirstWordOfALetter) {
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
        std::string value;
        const char* text = valueText(c.block, c.letter, words::kWordCapacity, value);
        EXPECT_EQ(c.value != nullptr, text != nullptr) << c.block << " letter " << c.letter;
        if (c.value == nullptr || text == nullptr) continue;
        EXPECT_EQ(std::size_t(c.count), value.size()) << c.block << " letter " << c.letter;
        EXPECT_EQ(c.value, value) << c.block << " letter " << c.letter;
    }
}

TEST(WordValue, IsCutToTheWordBuffer) {
    std::string block = "X12.5" + std::string(60, ' ') + "\n";
    std::string value;
    ASSERT_NE(nullptr, valueText(block.c_str(), 'X', words::kWordCapacity, value));
    EXPECT_EQ("12.5" + std::string(15, ' '), value);
    ASSERT_NE(nullptr, valueText("G000000000000000000000001\n", 'G', words::kGWordCapacity, value));
    EXPECT_EQ("000000000", value);
}

// The reader that the checker and the mender use on a line's text, and the
// block the conversion reads and applies, must both be what the words say:
// each word's value text read by the C library (strtof, strtol), the G words
// applied one after the other with the machine's seven codes.
TEST(WordReader, AgreesWithTheConversionOnRandomBlocks) {
    const std::string alphabet = "XYZIJFGxN012345678 .+-()[;\n\t#";
    std::mt19937 random(17);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        for (int n = int(random() % 30); n > 0; --n) {
            // Now and then a run of blanks as long as a word buffer, where the value text is cut.
            if (random() % 16 == 0) text += std::string(15 + random() % 10, ' ');
            // Now and then a sentinel, or a G code with a decimal.
            if (random() % 64 == 0) text += random() % 2 == 0 ? "9999999" : "G59.1";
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
        const ReadBlock& read = decoder.lastRead();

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
        bool sentinel = false;
        for (std::size_t k = 0; k < std::size(reads); ++k) {
            const Read& r = reads[k];
            std::string value;
            const char* valueAt = sentinel ? nullptr : valueText(text.c_str(), r.letter, words::kWordCapacity, value);
            char* end = nullptr;
            float expected = valueAt != nullptr ? std::strtof(valueAt, &end) : 0;
            bool hasNumber = valueAt != nullptr && end != valueAt;
            if (!hasNumber) expected = 0;
            std::string context = text + " letter " + r.letter;
            // After a sentinel nothing is read, and the flags of the words not read stay 0.
            if (!sentinel) {
                ASSERT_EQ(valueAt != nullptr, r.read) << context;
            }
            ASSERT_EQ(expected, r.value) << context;
            const LetterWord& word = read.letters[k];
            ASSERT_EQ(valueAt != nullptr, word.present()) << context;
            ASSERT_EQ(valueAt != nullptr && !hasNumber, word.valueMissing()) << context;
            ASSERT_EQ(expected, word.value) << context;
            if (!sentinel) {
                words::Word held = words::findWord(text, r.letter);
                ASSERT_EQ(valueAt != nullptr, held.read) << context;
                ASSERT_EQ(hasNumber, held.hasNumber()) << context;
            }
            sentinel = sentinel || (k < 3 && valueAt != nullptr && expected == kCoordinateSentinel);
        }
        ASSERT_EQ(sentinel, read.sentinel) << text;

        // G: every G word with a value text, left to right, unless a sentinel came first.
        int number = 0, motionMode = kLinear, positioning = 0, dwell = 0;
        std::size_t count = 0;
        for (std::size_t at = text.find('G'); !sentinel && at != std::string::npos; at = text.find('G', at + 1)) {
            if (!hasValue(text.c_str() + at)) continue;
            std::string value(wordValue(text.c_str() + at, words::kGWordCapacity));
            char* end = nullptr;
            long own = std::strtol(value.c_str(), &end, 10);  // blanks and a line end skipped, as the conversion does
            bool hasNumber = end != value.c_str();
            if (hasNumber) number = int(own);
            std::string context = text + " G at " + std::to_string(at);
            ASSERT_LT(count, read.gCount) << context;
            const GWord& g = read.g[count++];
            ASSERT_EQ(at, g.span.letter) << context;
            ASSERT_EQ(number, g.number) << context;
            ASSERT_EQ(hasNumber, g.ownNumber()) << context;
            ASSERT_EQ(number, words::integerNumber(text, words::wordAt(text, at), g.number)) << context;
            switch (number) {
                case 0: case 90: positioning = 2; break;
                case 1: case 2: case 3: motionMode = number; break;
                case 4: dwell = 4; break;
                case 58: positioning = 1; break;
                default: break;
            }
        }
        ASSERT_EQ(count, read.gCount) << text;
        ASSERT_EQ(number, b.gNumber) << text;
        ASSERT_EQ(motionMode, decoder.motionMode) << text;
        ASSERT_EQ(positioning, b.positioning) << text;
        ASSERT_EQ(dwell, b.dwell) << text;
    }
}

// A G word's code as written, its decimal included; what it does follows its number.
TEST(ReadBlock, KeepsTheGCodesAsWritten) {
    Decoder decoder;
    BlockBuffer block;
    const char text[] = "G91.1 G59.1 G90.1 G1 G\n";
    std::memcpy(block.bytes, text, sizeof text);
    decoder.interpretBlock(block);
    const ReadBlock& read = decoder.lastRead();
    ASSERT_EQ(5u, read.gCount);
    EXPECT_EQ((GCode{91, 1}), read.g[0].written);
    EXPECT_EQ(GEffect::kReadPast, read.g[0].effect());
    EXPECT_EQ((GCode{59, 1}), read.g[1].written);
    EXPECT_EQ((GCode{90, 1}), read.g[2].written);
    EXPECT_EQ(GEffect::kPositioning, read.g[2].effect());  // read as G90
    EXPECT_EQ(GEffect::kMotionMode, read.g[3].effect());
    EXPECT_FALSE(read.g[4].ownNumber());
    EXPECT_EQ(1, read.g[4].number);  // a G without a number acts as the one before it
    EXPECT_NE(nullptr, findGCode(read.g[1].written));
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
