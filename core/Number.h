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
// (1 or 3) while it has fewer than 2^43 of them, as it is above (where the
// text holds more digits than a double), infinities and NaN included.
inline double writtenValue(double value, int decimals) {
    double scale = decimals == 1 ? 10 : 1000;
    double scaled = value * scale;
    if (!(scaled < 0x1p43 && scaled > -0x1p43)) return value;  // |value| from 2^33 (1 decimal: 2^39.7) and NaN
    double half = scaled < 0 ? -0.5 : 0.5;
    return double(static_cast<long long>(scaled + half)) * (decimals == 1 ? 0.1 : 0.001);
}

}  // namespace kvadrix
