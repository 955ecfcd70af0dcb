// The limits that kvadrix-check's findings test, in output units, and the
// texts that name them. The texts are made when the program is compiled, from
// the limits themselves, so that a message and a code's help text always
// name the figure that is tested, and nothing is composed while a program
// is checked.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "Conversion.h"

namespace kvadrix::check {

inline constexpr double kDeviationLimit = 0.021;  // chord tolerance 0.02 plus the rounding to 0.001
inline constexpr double kRadiusLimit = kOffCircleLimit;
inline constexpr double kReachLimit = 10000;
inline constexpr long kPointsLimit = 1000000;
// What a check gives the arcs of a program together: this many, and
// kPointsPerBlock more a block, so that its work stays within the program's
// size times a constant. An arc within kReachLimit never gets more points
// than kPointsPerBlock, so only arcs already out of reach can find the
// points spent.
inline constexpr long kPointsAtStart = 1L << 18;
inline constexpr long kPointsPerBlock = 2048;
inline constexpr double kSmallestRadius = 0.01;
inline constexpr double kPointlessRadius = 1;

// A text made at compile time in a buffer of its own, NUL-terminated.
template <std::size_t Capacity>
struct ConstantText {
    char bytes[Capacity] = {};
    std::size_t size = 0;

    constexpr ConstantText() = default;
    constexpr ConstantText(std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts)
            for (char c : part) add(c);
    }
    constexpr void add(char c) {
        if (size + 1 >= Capacity) throw "the text does not fit its buffer";  // stops the compilation
        bytes[size++] = c;
    }
    constexpr const char* c_str() const { return bytes; }
    constexpr std::string_view view() const { return {bytes, size}; }
    constexpr operator std::string_view() const { return view(); }
};

using NumberText = ConstantText<24>;

// A whole number >= 0 as printf's "%ld" writes it.
constexpr NumberText wholeText(long value) {
    char digits[20] = {};
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    NumberText text;
    while (count > 0) text.add(digits[--count]);
    return text;
}

// A limit >= 0 as printf's "%.*f" writes it with `decimals` decimals. Made
// for limits written with no more decimals than that, which it checks: the
// text is then the limit as written, far from any rounding tie.
constexpr NumberText fixedText(double value, int decimals) {
    long scale = 1;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    double scaled = value * double(scale);
    long rounded = long(scaled + 0.5);
    double off = scaled - double(rounded);
    if (value < 0 || off > 1e-6 || off < -1e-6) throw "the limit has more decimals than its text";
    NumberText whole = wholeText(rounded / scale), fraction = wholeText(rounded % scale);
    NumberText text{whole.view()};
    if (decimals == 0) return text;
    text.add('.');
    for (int k = int(fraction.size); k < decimals; ++k) text.add('0');
    for (char c : fraction.view()) text.add(c);
    return text;
}

inline constexpr NumberText kBlockLimitText = wholeText(kBlockTextLimit);
inline constexpr NumberText kDeviationText = fixedText(kDeviationLimit, 3);
inline constexpr NumberText kRadiusText = fixedText(kRadiusLimit, 2);
inline constexpr NumberText kSmallestRadiusText = fixedText(kSmallestRadius, 2);
inline constexpr NumberText kReachText = fixedText(kReachLimit, 0);
inline constexpr NumberText kPointsText = wholeText(kPointsLimit);
inline constexpr NumberText kPointsAtStartText = wholeText(kPointsAtStart);
inline constexpr NumberText kPointsPerBlockText = wholeText(kPointsPerBlock);

}  // namespace kvadrix::check
