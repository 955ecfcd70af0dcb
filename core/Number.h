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
// its last place: `value` rounded half away from zero to `decimals` places
// (1 or 3) while it is below 2^33, as it is, infinities and NaN included,
// above (where the text holds whole numbers or more digits than a double).
double writtenValue(double value, int decimals);

}  // namespace kvadrix
