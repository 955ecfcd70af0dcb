// Records and motion dispatch, seen through the CLDATA text a program converts to.
#include <gtest/gtest.h>

#include "Convert.h"

namespace kvadrix::test {
namespace {

TEST(Cldata, FramesEveryFileWithHeaderToolAndFini) {
    EXPECT_EQ("3 3##\r\n      TOOLNO/T12\r\n      FINI", convert("", 1, "T12").output);
    EXPECT_EQ("3 3##\r\n      TOOLNO/\r\n      FINI", convert("", 1, "").output);
}

struct DispatchCase {
    const char* program;
    int machine;
    const char* records;
};

TEST(Cldata, WritesWhatEachBlockCallsFor) {
    const DispatchCase cases[] = {
        // --- the worked example: the origin move is passed over on machine 1
        {"%\nN1 G90 G0 X0 Y0 Z0\nN2 G1 X10 Y0 Z-5 F100\nN3 X20\nN4 F250\nN5 Y-7.5\nN6 M30\n", 1,
         "      FEDRAT/100.0\n      FROM/10.000,0.000,-5.000\n      GOTO/20.000,0.000,-5.000\n"
         "      FEDRAT/250.0\n      GOTO/20.000,-7.500,-5.000\n"},
        // --- positioning to the origin: skipped on machine 1 only, and only exactly there
        {"G0 X0 Y0 Z0\n", 1, ""},
        {"G0 X0 Y0 Z0\n", 2, "      FROM/0.000,0.000,0.000\n"},
        {"G0 X0 Y0 Z0\n", 3, "      FROM/0.000,0.000,0.000\n"},
        {"G0 X0 Y0 Z0\n", 7, "      FROM/0.000,0.000,0.000\n"},
        {"G90 X0 Y0\n", 1, ""},
        {"G90 X-0 Y0 Z-0\n", 1, ""},
        {"G0 X0 Y0 Z0.0001\n", 1, "      FROM/0.000,0.000,0.000\n"},
        // --- blocks that move nothing, with and without their feed
        {"F250\n", 1, "      FEDRAT/250.0\n"},
        {"G58 X100 F300\n", 1, "      FEDRAT/300.0\n"},
        {"G4 X2 F300\n", 1, "      FEDRAT/300.0\n"},
        {"X9999999 F300\n", 1, ""},
        {"M3 S500\n", 1, ""},
        {"\n\n", 1, ""},
        // --- feed formats: one decimal, ties away from zero, a numberless F is 0
        {"F0.25\nF150\nF Y1\n", 1, "      FEDRAT/0.3\n      FEDRAT/150.0\n      FEDRAT/0.0\n      FROM/0.000,1.000,0.000\n"},
        // --- coordinates: signs of zero, large values, no exponent
        {"X-0\nX-0.0004\nX98765.4321\nX0.0625\n", 1,
         "      FROM/0.000,0.000,0.000\n      GOTO/-0.000,0.000,0.000\n      GOTO/98765.430,0.000,0.000\n"
         "      GOTO/0.063,0.000,0.000\n"},
        {"X12345 Y-500 Z1\n", 3, "      FROM/12.345,-0.500,0.001\n"},
        // --- a passed-over block still moves the current position
        {"G1 X1\nG58 X5 Y5\nZ7\n", 1, "      FROM/1.000,0.000,0.000\n      GOTO/5.000,5.000,7.000\n"},
        {"G1 X1\nG4 X5 Y5\nZ7\n", 1, "      FROM/1.000,0.000,0.000\n      GOTO/1.000,5.000,7.000\n"},
        // --- the start point is written once, at the first linear move
        {"G1 X1\nX2\nX3\n", 1, "      FROM/1.000,0.000,0.000\n      GOTO/2.000,0.000,0.000\n      GOTO/3.000,0.000,0.000\n"},
    };
    for (const DispatchCase& c : cases) {
        EXPECT_EQ(c.records, records(convert(c.program, c.machine).output)) << c.program << " machine " << c.machine;
    }
}

}  // namespace
}  // namespace kvadrix::test
