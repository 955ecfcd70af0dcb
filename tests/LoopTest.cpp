// Line reading and the block-by-block loop. A refused arc (an end point equal
// to its start point) echoes its block, which shows exactly what one block held.
#include <gtest/gtest.h>

#include "Convert.h"

namespace kvadrix::test {
namespace {

std::string padded(const std::string& text, std::size_t length) { return text + std::string(length - text.size(), ' '); }

std::string warning(const std::string& block) {
    return "\nВнимание!!! Окружность не разбита на четверти!!!\n" + block + "Полученный файл использовать нельзя!!!\n\n";
}

struct LineCase {
    const char* name;
    std::string program;
    std::string console;
};

TEST(ConversionLoop, SplitsTheInputIntoBlocksOfAtMost98Characters) {
    const std::string arc = "G2 X0 Y0";
    const LineCase cases[] = {
        {"CR LF counts as one character", padded(arc, 97) + "\r\n", warning(padded(arc, 97) + "\n")},
        {"98 characters and LF give an empty second block", padded(arc, 98) + "\n", warning(padded(arc, 98))},
        {"a longer line goes on as the next block", padded(arc, 98) + arc + "\n",
         warning(padded(arc, 98)) + warning(arc + "\n")},
        {"a lone CR stays in its block, shown as ?", "G2 X0\rY0\n", warning("G2 X0?Y0\n")},
        {"the last line needs no line end", "G1 X1\nG2 X1 Y0", warning("G2 X1 Y0")},
        {"a NUL byte hides the rest of its line", std::string("G2 X0\0 X5\n", 10), warning("G2 X0")},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(c.console, convert(c.program, 1).console) << c.name;
    }
}

TEST(ConversionLoop, ConvertsEveryLineOnceInFileOrder) {
    EXPECT_EQ("      FROM/1.000,0.000,0.000\n      GOTO/2.000,0.000,0.000\n", records(convert("G1 X1\nX2", 1).output));
    EXPECT_EQ("      FROM/1.000,0.000,0.000\n      GOTO/1.000,2.000,0.000\n",
              records(convert(padded("G1 X1", 98) + "Y2\n", 1).output));
    EXPECT_EQ("      FROM/1.000,0.000,0.000\n      GOTO/1.000,5.000,0.000\n",
              records(convert(std::string("G1 X1\0 X5\nY5\n", 13), 1).output));
}

TEST(ConversionLoop, StartsEveryBlockWithClearedFlags) {
    // Positioning, dwell and the feed of one block do not reach the next,
    // and a numberless G acts as G0 in the first block as in any other.
    EXPECT_EQ("      FEDRAT/5.0\n      FROM/0.000,0.000,0.000\n      GOTO/0.000,1.000,0.000\n",
              records(convert("G X0 Y0 Z0\nF5 X0\nG4 Y1\nY1\n", 1).output));
}

}  // namespace
}  // namespace kvadrix::test
