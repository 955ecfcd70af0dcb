// Fixed-point text of a double, the form every number takes in the CLDATA file.
#pragma once

#include <cmath>

namespace kvadrix {

// Longest text writeFixed can produce (sign, 309 integer digits, point, decimals), without terminator.
inline constexpr int kMaxFixedLength = 320;

// Writes `value` with `decimals` digits after the point (decimals is 1 or 3) at `out`,
// returns the end pointer (no terminator written). No allocation, no locale, no printf.
//
// The digits are those of the exact value rounded half up (away from zero) to 17
// significant digits, that result rounded half up again to `decimals` places; places
// beyond the 17 digits are zeros. There is never an exponent: 1e300 is written with
// all its integer digits. A negative value that rounds to zero keeps its sign
// ("-0.000"); zero itself, negative zero included, is "0.000". Infinities and NaN
// give "inf", "-inf" and "nan".
char* writeFixed(char* out, double value, int decimals);

// How close to a tie between two texts a value may come before writeFixed
// leaves its shortcut for the exact digits.
inline constexpr double kTieMargin = 0x1p-8;

// What a reader of the file gets back from writeFixed's text of `value`:
// the double nearest to that text, infinities and NaN included. Out of line:
// the text is written and read.
double readBackValue(double value, int decimals);

// The same, quickly for the values a part program holds: below 2^33 places
// and clear of a tie the text is the nearest whole number of places, as
// writeFixed finds it (adding and taking away 1.5 * 2^52 rounds to it; IEEE
// arithmetic, never contracted or reassociated here). A negative value
// written as "-0.000" reads back as negative zero.
inline double writtenValue(double value, int decimals) {
    double scale = decimals == 1 ? 10 : 1000;
    double scaled = value * scale;
    constexpr double kRounder = 0x1.8p52;
    double nearest = (scaled + kRounder) - kRounder;
    if (std::fabs(scaled) < 0x1p33 && std::fabs(scaled - nearest) < 0.5 - kTieMargin) {
        // The sign of the text: a negative value's, but zero itself (negative
        // zero too) is "0.000", and adding zero makes a negative zero positive.
        return std::copysign(nearest / scale, scaled + 0.0);
    }
    return readBackValue(value, decimals);
}

}  // namespace kvadrix
