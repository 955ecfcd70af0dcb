// What the earlier edition does differently; everything else is shared and
// tested once, with the current edition.
#include <gtest/gtest.h>

#include "Convert.h"
#include "Dialogue.h"
#include "Edition.h"

namespace kvadrix::test {
namespace {

// Checks what sets the earlier edition apart: the output file name made from a typed name, and the
// console text and records left by a refused arc.
static_assert(kLegacyEdition);

// Position 16 becomes a dot when the typed name reaches 15 characters without one: in
// ABCDEFGHIJKLMNOPQRS the P is replaced, while 14 characters pass unchanged. Folders count towards
// the position.
TEST(LegacyEdition, MarksTheFifteenthCharacterOfANameWithoutADot) {
    const std::pair<const char*, const char*> cases[] = {
        {"PART1.UP", "PART1_t.dat"},
        {"ABC", "ABC_t.dat"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN_t.dat"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO._t.dat"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO.QRS_t.dat"},
        {"C:\\WORK\\PARTS\\PROGRAM1", "C:\\WORK\\PARTS\\P.OGRAM1_t.dat"},
        {"..\\PROG\\P1.UP", "._t.dat"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(expected, outputName(typed)) << typed;
}

TEST(LegacyEdition, ARefusedArcWarnsOnceAndWritesNothing) {
    Conversion refused = convert("G1 X10 Y0\nG3 X10 Y0 I0 J0\n", 1);
    EXPECT_EQ("\nВнимание!!! Окружность не разбита на четверти!!!\nG3 X10 Y0 I0 J0\n"
              "Полученный файл использовать нельзя!!!\n\n",
              refused.console);
    EXPECT_EQ("      FROM/10.000,0.000,0.000\n", records(refused.output));
    // In this call the centre is given from the arc's start, so I-10 from X10 is again X0.
    Conversion incremental = convert("G1 X10 Y0\nG2 X10 Y0 I-10 J0\n", 2);
    EXPECT_NE(std::string::npos, incremental.console.find("G2 X10 Y0 I-10 J0\n")) << incremental.console;
}

}  // namespace
}  // namespace kvadrix::test
