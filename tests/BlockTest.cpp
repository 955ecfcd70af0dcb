#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "Decoder.h"

namespace kvadrix {
namespace {

// Every case starts from the position (40, 50, 60), the centre (5, 6) and linear motion.
struct BlockCase {
    const char* block;
    int machine;
    double curX, curY, curZ;
    int noX, noY, noZ;
    float feed;
    int feedPending;
    int motionMode;
    int positioning;
    int dwell;
    int sentinelSeen;
};

void interpret(Decoder& decoder, const char* text, int machine) {
    decoder.machineNumber = machine;
    decoder.curX = 40;
    decoder.curY = 50;
    decoder.curZ = 60;
    decoder.centreI = 5;
    decoder.centreJ = 6;
    BlockBuffer block;
    std::strncpy(block.bytes, text, kBlockTextLimit);
    decoder.interpretBlock(block);
}

TEST(InterpretBlock, SetsPositionFeedModeAndFlags) {
    const BlockCase cases[] = {
        // block                      machine  curX      curY   curZ  noX noY noZ  feed  fp mode pos dwell sent
        // --- coordinates, scaling and the feed
        {"G1 X10 Y20 F150\n",            1,   10,       20,    60,   0, 0, 1,   150,  1, 1, 0, 0, 0},
        {"X12345 Y-500 F1000\n",         3,   12.345,   -0.5,  60,   0, 0, 1,   1000, 1, 1, 0, 0, 0},
        {"X98765.4321\n",                1,   98765.4296875, 50, 60,  0, 1, 1,   0,    0, 1, 0, 0, 0},
        {"XY5\n",                        1,   0,        5,     60,   0, 0, 1,   0,    0, 1, 0, 0, 0},
        {"X-0 Z.5\n",                    1,   0,        50,    0.5,  0, 1, 0,   0,    0, 1, 0, 0, 0},
        {"F Y1\n",                       1,   40,       1,     60,   1, 0, 1,   0,    1, 1, 0, 0, 0},
        {"x10 y20 f5 g2\n",              1,   40,       50,    60,   1, 1, 1,   0,    0, 1, 0, 0, 0},
        // --- the sentinel stops the reading of the block
        {"X9999999 Y5 F300 G2\n",        1,   40,       50,    60,   0, 0, 0,   0,    0, 1, 0, 0, 1},
        {"X5 Y9999999 F300\n",           1,   5,        50,    60,   0, 0, 0,   0,    0, 1, 0, 0, 1},
        {"Z9999999.3\n",                 3,   40,       50,    60,   1, 1, 0,   0,    0, 1, 0, 0, 1},
        {"X-9999999\n",                  1,   -9999999, 50,    60,   0, 1, 1,   0,    0, 1, 0, 0, 0},
        {"X9999998\n",                   1,   9999998,  50,    60,   0, 1, 1,   0,    0, 1, 0, 0, 0},
        // --- the G table, later words overriding earlier ones
        {"G4 X2.5 Y7\n",                 1,   40,       7,     60,   0, 0, 1,   0,    0, 1, 0, 4, 0},
        {"G58 X100\n",                   1,   100,      50,    60,   0, 1, 1,   0,    0, 1, 1, 0, 0},
        {"G90 G58\n",                    1,   40,       50,    60,   1, 1, 1,   0,    0, 1, 1, 0, 0},
        {"G58 G90\n",                    1,   40,       50,    60,   1, 1, 1,   0,    0, 1, 2, 0, 0},
        {"G1 G2\n",                      1,   40,       50,    60,   1, 1, 1,   0,    0, 2, 0, 0, 0},
        {"G03\n",                        1,   40,       50,    60,   1, 1, 1,   0,    0, 3, 0, 0, 0},
        {"G17 G-1 G+2\n",                1,   40,       50,    60,   1, 1, 1,   0,    0, 2, 0, 0, 0},
        {"G\n",                          1,   40,       50,    60,   1, 1, 1,   0,    0, 1, 2, 0, 0},
        {"G1 G\n",                       1,   40,       50,    60,   1, 1, 1,   0,    0, 1, 0, 0, 0},
        {"G90G0X0\n",                    1,   0,        50,    60,   0, 1, 1,   0,    0, 1, 2, 0, 0},
        {"G2 GX1\n",                     1,   1,        50,    60,   0, 1, 1,   0,    0, 2, 0, 0, 0},
        {"N5 G1 X3 G2 Y4\n",             1,   3,        4,     60,   0, 0, 1,   0,    0, 2, 0, 0, 0},
    };
    for (const BlockCase& c : cases) {
        Decoder d;
        interpret(d, c.block, c.machine);
        SCOPED_TRACE(c.block);
        EXPECT_DOUBLE_EQ(c.curX, d.curX);
        EXPECT_DOUBLE_EQ(c.curY, d.curY);
        EXPECT_DOUBLE_EQ(c.curZ, d.curZ);
        EXPECT_EQ(c.noX, d.thisBlock.noX);
        EXPECT_EQ(c.noY, d.thisBlock.noY);
        EXPECT_EQ(c.noZ, d.thisBlock.noZ);
        EXPECT_EQ(c.feed, d.thisBlock.feed);
        EXPECT_EQ(c.feedPending, d.thisBlock.feedPending);
        EXPECT_EQ(c.motionMode, d.motionMode);
        EXPECT_EQ(c.positioning, d.thisBlock.positioning);
        EXPECT_EQ(c.dwell, d.thisBlock.dwell);
        EXPECT_EQ(c.sentinelSeen, d.thisBlock.sentinelSeen);
    }
}

TEST(InterpretBlock, ReadsWordsInSinglePrecisionAndScalesOnlyMachine3) {
    Decoder d;
    interpret(d, "X98765.4321 Y0.1\n", 1);
    EXPECT_EQ(98765.4296875f, d.thisBlock.wordX);
    EXPECT_EQ(double(0.1f), d.curY);  // widened, not re-read in double precision

    interpret(d, "X0.1 I9999999 F0.1\n", 3);
    EXPECT_EQ(double(0.1f) * 0.001, d.curX);
    EXPECT_DOUBLE_EQ(9999.999, d.centreI);  // I is never the sentinel
    EXPECT_EQ(0.1f, d.thisBlock.feed);               // the feed is never scaled
}

TEST(InterpretBlock, ReadsEveryFormOfANumberToTheNearestFloat) {
    // The value text after X, and the number it holds as typed (null: none,
    // the word leaves X at 0). Each is read at the start of the block and
    // again at its end, where fewer bytes follow the word.
    struct NumberCase {
        const char* text;
        const char* number;
    } const cases[] = {
        {"7", "7"}, {"-0", "-0"}, {"+5", "5"}, {".5", "0.5"}, {"5.", "5"}, {"-.5", "-0.5"},
        {"-716.071", "-716.071"}, {"1234.5678", "1234.5678"}, {"0.0000001", "0.0000001"},
        {"16777216", "16777216"}, {"16777.219", "16777.219"}, {"99999999", "99999999"},  // 2^24 and past it
        {"123456789", "123456789"}, {"1234.56789", "1234.56789"}, {"-0.000000001", "-0.000000001"},
        {"1.2.3", "1.2"}, {"3-4", "3"}, {"1e5", "1"}, {"4/", "4"}, {"4:", "4"}, {"5\x80", "5"}, {"5\xc0", "5"},
        {"  -7.25", "-7.25"}, {" +.5", "0.5"},
        {"-", nullptr}, {".", nullptr}, {"+-5", nullptr}, {"-.", nullptr},
    };
    for (const NumberCase& c : cases) {
        float expected = 0;
        if (c.number != nullptr) {
            std::string_view number = c.number;
            std::from_chars(number.data() + (number[0] == '-'), number.data() + number.size(), expected);
            if (number[0] == '-') expected = -expected;
        }
        for (std::size_t padding : {std::size_t(0), std::size_t(kBlockTextLimit - 2) - std::strlen(c.text)}) {
            std::string block = std::string(padding, ' ') + "X" + c.text + "\n";
            Decoder d;
            interpret(d, block.c_str(), 1);
            SCOPED_TRACE(block);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(d.thisBlock.wordX));
        }
    }
}

TEST(InterpretBlock, KeepsCentreValuesFromBlockToBlock) {
    struct CentreCase {
        const char* block;
        int machine;
        double centreI, centreJ;
        float wordI, wordJ;
    } const cases[] = {
        {"G2 X1000 Y0 I500 J0\n", 3, 0.5, 0, 500, 0},
        {"G2 X10\n", 1, 5, 6, 0, 0},
        {"I J5\n", 1, 0, 5, 0, 5},
        {"I-2.5\n", 2, -2.5, 6, -2.5, 0},
    };
    for (const CentreCase& c : cases) {
        Decoder d;
        interpret(d, c.block, c.machine);
        SCOPED_TRACE(c.block);
        EXPECT_DOUBLE_EQ(c.centreI, d.centreI);
        EXPECT_DOUBLE_EQ(c.centreJ, d.centreJ);
        EXPECT_EQ(c.wordI, d.thisBlock.wordI);
        EXPECT_EQ(c.wordJ, d.thisBlock.wordJ);
    }
}

TEST(InterpretBlock, ReadsOnlyTheLeadingNumberOfALongValue) {
    // 60 digits: the word buffer keeps 19 of them, and that is the number read.
    Decoder d;
    interpret(d, ("X" + std::string(60, '1') + "\n").c_str(), 1);
    EXPECT_EQ(1111111111111111111.0f, d.thisBlock.wordX);
    interpret(d, ("G" + std::string(30, '0') + "1\n").c_str(), 1);
    EXPECT_EQ(0, d.thisBlock.gNumber);
    EXPECT_EQ(2, d.thisBlock.positioning);  // the cut value reads as G0
}


// The number the plain reader takes from the value text after a letter, as
// from_chars reads it: blanks, a sign, then digits with at most one point,
// within the word's 19 characters. False when there is none.
bool plainNumber(std::string_view text, float& value) {
    text = text.substr(0, 19);
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) return false;
    bool negative = text[at] == '-';
    if (text[at] == '+' || text[at] == '-') ++at;
    std::size_t end = at;
    for (bool point = false; end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                                   (text[end] == '.' && !point));
         ++end) {
        point = point || text[end] == '.';
    }
    float parsed = 0;
    auto [last, error] = std::from_chars(text.data() + at, text.data() + end, parsed, std::chars_format::fixed);
    if (error != std::errc() || last == text.data() + at) return false;
    value = negative ? -parsed : parsed;
    return true;
}

// The fast number reader takes up to 17 bytes after the letter, past the
// block's terminator too, where an earlier line's bytes lie (mostly digits,
// which a reader that went too far would take as the number's). On random
// numbers as they are typed and as they rarely are, anywhere in the block,
// it must read what the plain reader reads.
TEST(InterpretBlock, FastNumberReaderAgreesWithThePlainOneWhateverFollowsTheLine) {
    std::mt19937_64 random(2026);
    auto below = [&](int n) { return int(random() % std::uint64_t(n)); };
    auto digits = [&](std::string& text, int count) {
        for (int i = 0; i < count; ++i) text += char('0' + below(10));
    };
    const std::string_view ends = " /:e\x80\xc0.-+,";
    const std::string_view stale = "0123456789012345678901234567890123456789.-+ \nXG\xb0\xff";
    Decoder d;
    d.machineNumber = 1;
    constexpr int kInputs = 2000000;
    int mismatches = 0, fast = 0;
    std::string text, line;
    for (int i = 0; i < kInputs; ++i) {
        // 1. The value text: blanks now and then, a sign or none, digits with a point or none, an end.
        text.assign(below(10) == 0 ? below(3) : 0, ' ');
        if (int sign = below(6); sign < 2) text += sign == 0 ? '-' : '+';
        int longest = below(8) == 0 ? 13 : 7;
        digits(text, below(longest));
        if (below(2) == 0) digits(text += '.', below(longest));
        if (below(4) == 0) digits(text += ends[below(int(ends.size()))], below(4));
        // 2. The buffer: an earlier line's bytes, and the block over them, its X anywhere.
        BlockBuffer block;
        for (std::size_t at = 0; at < sizeof block.bytes; at += 8) {
            std::uint64_t bytes = random();
            for (std::size_t k = at; k < at + 8 && k < sizeof block.bytes; ++k, bytes >>= 8) {
                block.bytes[k] = stale[(bytes & 0xff) % stale.size()];
            }
        }
        int padding = below(kBlockTextLimit - 1 - int(text.size()));
        line.assign(std::size_t(padding), ' ');
        line += 'X';
        line += text;
        line += '\n';
        std::memcpy(block.bytes, line.c_str(), line.size() + 1);
        fast += padding + 1 + 17 <= kBlockBufferSize;

        float expected = 0;
        plainNumber(text, expected);
        d.clearBlockState();
        d.interpretBlock(block);
        if (std::bit_cast<std::uint32_t>(expected) != std::bit_cast<std::uint32_t>(d.thisBlock.wordX) &&
            ++mismatches <= 10) {
            ADD_FAILURE() << "X" << text << " after " << padding << " blanks: read " << d.thisBlock.wordX
                          << ", the plain reader reads " << expected;
        }
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(fast, kInputs / 2);  // most words lie far enough from the buffer's end for the fast reader
}

}  // namespace
}  // namespace kvadrix
