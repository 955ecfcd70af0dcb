// Fixed-point text of a double, the form every number takes in the CLDATA file.
#pragma once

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

// The number writeFixed's text of `value` stands for, to within a unit of
// its last place: `value` rounded to `decimals` places (1 or 3; a tie may go
// either way) while it has fewer than 2^43 of them, as it is above (where
// the text holds more digits than a double), infinities and NaN included.
inline double writtenValue(double value, int decimals) {
    double scaled = value * (decimals == 1 ? 10 : 1000);
    if (!(scaled < 0x1p43 && scaled > -0x1p43)) return value;
    // Adding and taking away 1.5 * 2^52 leaves the nearest whole number (IEEE
    // arithmetic, never contracted or reassociated here).
    constexpr double kRounder = 0x1.8p52;
    return ((scaled + kRounder) - kRounder) * (decimals == 1 ? 0.1 : 0.001);
}

}  // namespace kvadrix
