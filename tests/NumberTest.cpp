#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Number.h"

namespace kvadrix {
namespace {

// writeFixed's text, checked to end inside the limit and to leave every byte
// after the returned end alone (no terminator, no scratch writes).
std::string written(double value, int decimals) {
    char buffer[kMaxFixedLength + 32];
    std::memset(buffer, '#', sizeof buffer);
    char* end = writeFixed(buffer, value, decimals);
    if (end <= buffer || end > buffer + kMaxFixedLength) {
        ADD_FAILURE() << "length " << end - buffer << " for " << value;
        return {};
    }
    for (const char* p = end; p < buffer + sizeof buffer; ++p) {
        if (*p != '#') {
            ADD_FAILURE() << "byte " << p - buffer << " written past the end for " << value;
            break;
        }
    }
    return std::string(buffer, end);
}

// ---------------------------------------------------------------------------
// Reference: the C library prints the exact binary value when asked for enough
// places, and the two roundings are then done on that digit string.

// Digits of |value| with the position of the point: |value| = 0.digits * 10^point.
struct Expansion {
    std::string digits;
    int point;
};

Expansion exactExpansion(double value) {
    // value = f * 2^exponent with f a 53-bit fraction, so no more than
    // 53 - exponent binary places, and as many decimal ones.
    int exponent = 0;
    std::frexp(value, &exponent);
    int places = std::clamp(53 - exponent, 1, 1200);
    static char text[1600];
    int length = std::snprintf(text, sizeof text, "%.*f", places, std::fabs(value));
    std::string s(text, std::size_t(length));
    std::size_t point = s.find('.');
    return {s.substr(0, point) + s.substr(point + 1), int(point)};
}

// Adds one to digits[at], carrying leftwards; returns 1 when the carry ran off the front
// and added a digit there, else 0.
int addUnit(std::string& digits, std::size_t at) {
    for (std::size_t i = at + 1; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return 0;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return 1;
}

std::string referenceFixed(const Expansion& exact, bool negative, int decimals) {
    std::string digits = exact.digits;
    int point = exact.point;
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0." + std::string(std::size_t(decimals), '0');

    // Room for 18 significant digits and one place beyond the printed ones.
    digits.resize(std::max({digits.size(), first + 18, std::size_t(point + decimals + 1)}), '0');

    // 17 significant digits, deciding on the 18th alone.
    bool up = digits[first + 17] >= '5';
    std::fill(digits.begin() + std::ptrdiff_t(first + 17), digits.end(), '0');
    if (up) point += addUnit(digits, first + 16);

    // The printed places, deciding on the first digit dropped.
    std::size_t last = std::size_t(point + decimals - 1);
    up = digits[last + 1] >= '5';
    digits.resize(last + 1);
    if (up) point += addUnit(digits, last);

    std::string whole = digits.substr(0, std::size_t(point));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    return (negative ? "-" : "") + whole + "." + digits.substr(std::size_t(point));
}

std::string referenceFixed(double value, int decimals) {
    return referenceFixed(exactExpansion(value), value < 0, decimals);
}

// Compares writeFixed with the reference for every value and its negation, one and three
// decimals; reports the first few differences and their total.
void expectMatchesReference(const std::vector<double>& values) {
    int mismatches = 0;
    for (double magnitude : values) {
        Expansion exact = exactExpansion(magnitude);  // the same digits for both signs
        for (double value : {magnitude, -magnitude}) {
            for (int decimals : {1, 3}) {
                std::string expected = referenceFixed(exact, value < 0, decimals);
                std::string actual = written(value, decimals);
                if (actual != expected && ++mismatches <= 10) {
                    char hex[40];
                    std::snprintf(hex, sizeof hex, "%a", value);
                    ADD_FAILURE() << hex << " with " << decimals << " decimals: expected " << expected
                                  << ", got " << actual;
                }
            }
        }
    }
    EXPECT_EQ(0, mismatches) << "of " << values.size() * 4 << " comparisons";
}

// `value` and its neighbours up to `steps` representable values away on either side,
// the finite ones.
void addNeighbours(std::vector<double>& values, double value, int steps) {
    double below = value;
    double above = value;
    for (int i = 0; i <= steps; ++i) {
        if (std::isfinite(below)) values.push_back(below);
        if (i > 0 && std::isfinite(above)) values.push_back(above);
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
}

// ---------------------------------------------------------------------------

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(WriteFixed, WritesHandPickedValues) {
    const FixedCase cases[] = {
        // --- plain values: the sign only when negative, one digit at least before the point
        {0.5, 3, "0.500"},
        {150, 1, "150.0"},
        {-10, 3, "-10.000"},
        {9.92, 1, "9.9"},
        {9.92, 3, "9.920"},
        {98765.4296875, 3, "98765.430"},
        {12345678.9375, 1, "12345678.9"},
        {1e20, 3, "100000000000000000000.000"},
        // --- zero: never a sign of its own, but a negative value that rounds to it keeps one
        {0, 3, "0.000"},
        {0, 1, "0.0"},
        {-0.0, 3, "0.000"},
        {-0.0004, 3, "-0.000"},
        {-0.04, 1, "-0.0"},
        {-DBL_TRUE_MIN, 3, "-0.000"},
        // --- exact ties go away from zero
        {0.0625, 3, "0.063"},
        {-0.0625, 3, "-0.063"},
        {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"},
        // --- the tie decided on the 17-digit form, not on the exact value
        {0.0115, 3, "0.012"},   // 0.0114999999999999998057...
        {0.1045, 3, "0.105"},   // 0.1044999999999999956701...: the 18th digit is 5
        {2.675, 3, "2.675"},
        {0.95, 1, "0.9"},       // 0.9499999999999999555...
        {0.0005, 3, "0.001"},
        {std::nextafter(0.0005, 0.0), 3, "0.000"},  // 0.00049999999999999990...
        // --- carries running into a new leading digit
        {999.9995, 3, "1000.000"},
        {-999.9995, 1, "-1000.0"},
        // --- 17 digits reaching fewer places than printed: the rest are zeros
        {123456789012345.67, 3, "123456789012345.670"},  // ...345.671875
        {1000000000000000.375, 3, "1000000000000000.400"},
        {1e16, 3, "10000000000000000.000"},
        // --- around the magnitude where everything becomes zero
        {0.0001, 3, "0.000"},
        {0.05, 1, "0.1"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(c.text, written(c.value, c.decimals)) << c.value << " with " << c.decimals << " decimals";
        EXPECT_EQ(c.text, referenceFixed(c.value, c.decimals)) << "reference, " << c.value;
    }
}

struct LongCase {
    double value;
    int decimals;
    const char* head;  // followed by `zeros` zeros and then `tail`
    int zeros;
    const char* tail;
};

TEST(WriteFixed, WritesEveryIntegerDigitOfHugeValues) {
    const LongCase cases[] = {
        {1e300, 1, "10000000000000001", 284, ".0"},  // 1.00000000000000005250...e300
        {1e98, 3, "1", 98, ".000"},                  // 9.99999999999999999769...e97: 17 nines carry
        {-DBL_MAX, 3, "-17976931348623157", 292, ".000"},
        {0x1p127, 1, "17014118346046923", 22, ".0"},
    };
    for (const LongCase& c : cases) {
        std::string expected = c.head + std::string(std::size_t(c.zeros), '0') + c.tail;
        EXPECT_EQ(expected, written(c.value, c.decimals)) << c.value;
        EXPECT_EQ(expected, referenceFixed(c.value, c.decimals)) << "reference, " << c.value;
    }
}

TEST(WriteFixed, WritesInfinitiesAndNaNAsWords) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "nan"}, {-NAN, "nan"}};
    for (const auto& c : cases) {
        for (int decimals : {1, 3}) EXPECT_EQ(c.text, written(c.value, decimals)) << c.value << ", " << decimals;
    }
}

TEST(WriteFixed, MatchesExactReferenceOnRandomBitPatterns) {
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    while (values.size() < 40000) {
        double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
    }
    // Whole range of mantissas, binary exponents limited to where digits get printed.
    std::uniform_int_distribution<int> exponent(-20, 140);
    for (int i = 0; i < 40000; ++i) {
        std::uint64_t mantissa = random() | (std::uint64_t(1) << 63);
        values.push_back(std::ldexp(double(mantissa >> 11), exponent(random) - 53));
    }
    expectMatchesReference(values);
}

TEST(WriteFixed, MatchesExactReferenceOnRealisticMagnitudes) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> decade(-6, 7);
    std::uniform_real_distribution<double> coordinate(-10000, 10000);
    std::uniform_int_distribution<std::int64_t> thousandths(-100000000, 100000000);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::pow(10.0, decade(random)));
        values.push_back(coordinate(random));
        // Values typed with three or one decimals and then scaled, as the conversion does.
        std::int64_t n = thousandths(random);
        values.push_back(double(n) / 1000);
        values.push_back(double(n) * 0.001 * 25.4);
        values.push_back(double(n / 100) / 10);
    }
    expectMatchesReference(values);
}

TEST(WriteFixed, MatchesExactReferenceAroundRoundingTies) {
    std::vector<double> values;
    // Ties just past the last printed place: n.nnn5 and n.n5, at many magnitudes.
    for (int n = 0; n < 10000; ++n) {
        addNeighbours(values, (2.0 * n + 1) / 2000, 2);
        addNeighbours(values, (2.0 * n + 1) / 20, 1);
        addNeighbours(values, n + 0.0005, 1);
    }
    std::mt19937_64 random(99);
    for (double scale = 1e3; scale < 1e17; scale *= 10) {
        std::uniform_int_distribution<std::int64_t> whole(std::int64_t(scale), std::int64_t(scale * 10));
        for (int i = 0; i < 600; ++i) {
            double n = double(whole(random));
            addNeighbours(values, n + 0.0005, 2);
            addNeighbours(values, n + 0.05, 2);
            addNeighbours(values, n + 0.5, 1);
        }
    }
    // A few binary places off round values: their 17 digits run into nines or zeros.
    for (int n = 1; n < 3000; ++n) {
        addNeighbours(values, n / 1000.0, 3);
        addNeighbours(values, n / 10.0, 3);
    }
    expectMatchesReference(values);
}

// Most values are written by rounding |v| * 10^decimals in double precision,
// which gives up within a margin of a tie and from 2^33 on.
TEST(WriteFixed, MatchesExactReferenceWhereTheDoubleShortcutDecides) {
    std::vector<double> values;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> decade(-4, std::log10(0x1p33));
    // Fractions of the last place on either side of the margin around one half.
    const double offsets[] = {0.5 - 0x1p-7, 0.5 - 0x1p-8, 0.5 - 0x1p-9, 0.5 + 0x1p-9, 0.5 + 0x1p-8, 0.5 + 0x1p-7,
                              0x1p-9, 1 - 0x1p-9};
    for (double scale : {10.0, 1000.0}) {
        for (int i = 0; i < 1500; ++i) {
            double whole = std::floor(std::pow(10.0, decade(random)) * scale);
            for (double offset : offsets) addNeighbours(values, (whole + offset) / scale, 1);
        }
    }
    // Rounding that carries into one more integer digit, at every length.
    for (double power = 1; power <= 1e10; power *= 10) {
        for (double below : {0.0004, 0.0005, 0.0006, 0.04, 0.05, 0.06}) addNeighbours(values, power - below, 2);
    }
    // Both sides of the limit, whole and with fractions.
    addNeighbours(values, 0x1p33, 100);
    for (double fraction : {0.0004, 0.0005, 0.0006, 0.4, 0.5, 0.6}) addNeighbours(values, 0x1p33 - 1 + fraction, 2);
    expectMatchesReference(values);
}

// Three places below 10^4 are written four digits at a time: every whole part
// up to and past that limit, with places of one, two and three digits.
TEST(WriteFixed, MatchesExactReferenceForEveryWholePartOfShortValues) {
    std::vector<double> values;
    for (int whole = 0; whole <= 10100; ++whole) {
        for (int places : {0, 5, 9, 10, 50, 99, 100, 505, 999}) values.push_back((whole * 1000.0 + places) / 1000);
    }
    expectMatchesReference(values);
}

TEST(WriteFixed, MatchesExactReferenceAtPowersAndExtremes) {
    std::vector<double> values;
    for (int e = -1074; e <= 1023; ++e) addNeighbours(values, std::ldexp(1.0, e), 2);
    for (int e = -323; e <= 308; ++e) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", e);
        addNeighbours(values, std::strtod(text, nullptr), 2);
        addNeighbours(values, 5 * std::strtod(text, nullptr), 1);
    }
    // Where the 128-bit arithmetic stops, where doubles stop being whole, where
    // everything becomes zero, and the ends of the range.
    addNeighbours(values, 0x1p127, 200);
    addNeighbours(values, 0x1p53, 50);
    addNeighbours(values, 1e-4, 200);
    addNeighbours(values, 5e-4, 50);
    addNeighbours(values, 5e-2, 50);
    addNeighbours(values, DBL_MAX, 50);
    addNeighbours(values, DBL_MIN, 50);
    values.push_back(DBL_TRUE_MIN);
    // The decades where 17 digits reach fewer places than printed.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> decade(12, 18);
    for (int i = 0; i < 20000; ++i) values.push_back(std::pow(10.0, decade(random)));
    expectMatchesReference(values);
}

// The numbers an observer gets with each record: bit for bit what a reader
// of the record's text gets back, ties, negative zero and huge values included.
TEST(WrittenValue, IsWhatTheTextReadsBack) {
    std::vector<double> values = {0.0, 1e-5, 0.0004, 0.0005, 0.0625, 100.25, 1.0005, 0x1p33, 0x1p43, 1e300,
                                  INFINITY, NAN};
    for (int n = 0; n < 3000; ++n) {
        addNeighbours(values, (2.0 * n + 1) / 2000, 2);
        addNeighbours(values, (2.0 * n + 1) / 20, 1);
        addNeighbours(values, n + 0.0005, 1);
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> decade(-6, 18);
    for (int i = 0; i < 50000; ++i) {
        values.push_back(std::pow(10.0, decade(random)));
        values.push_back(std::bit_cast<double>(random()));
    }
    int mismatches = 0;
    for (double magnitude : values) {
        for (double value : {magnitude, -magnitude}) {
            for (int decimals : {1, 3}) {
                std::string text = written(value, decimals);
                double read = 0;
                std::from_chars(text.data(), text.data() + text.size(), read);
                double typed = writtenValue(value, decimals);
                bool same = std::bit_cast<std::uint64_t>(typed) == std::bit_cast<std::uint64_t>(read) ||
                            (std::isnan(typed) && std::isnan(read));
                if (!same && ++mismatches <= 10) {
                    ADD_FAILURE() << std::hexfloat << value << " with " << decimals << " decimals: the text " << text
                                  << ", the number " << typed;
                }
            }
        }
    }
    EXPECT_EQ(0, mismatches) << "of " << values.size() * 4 << " comparisons";
}

}  // namespace
}  // namespace kvadrix
