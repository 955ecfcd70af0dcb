// writeFixed. All that decides the text is the first 18 significant digits of
// the exact value, truncated; they are found with 128-bit integer arithmetic for
// 1e-4 <= |v| < 2^127 and with a small base-10^9 big integer above that (those
// values are whole numbers). Everything below 1e-4 is written as zero.
//
// Coordinates, radii and feeds are far smaller than 2^33 and almost never near
// a tie; for those the text is the nearest whole number of last places, found
// in double precision (see writeNearest). The rest take the digit path.
#include "Number.h"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kvadrix {

namespace {

__extension__ typedef unsigned __int128 u128;

template <typename T, int N>
constexpr std::array<T, N> powersOfTen() {
    std::array<T, N> p{};
    p[0] = 1;
    for (int i = 1; i < N; ++i) p[i] = p[i - 1] * 10;
    return p;
}

constexpr auto kPow10 = powersOfTen<std::uint64_t, 20>();   // up to 10^19
constexpr auto kWidePow10 = powersOfTen<u128, 23>();        // up to 10^22

// The first 18 significant digits of |v|, truncated: |v| = digits * 10^(exponent - 17)
// plus less than one unit of the last digit, with 10^17 <= digits < 10^18.
struct Leading {
    std::uint64_t digits;
    int exponent;
};

// |v| = m * 2^e with m holding 53 bits, 1e-4 <= |v| < 2^127.
Leading leadingDigits(std::uint64_t m, int e) {
    // floor(log2|v| * log10(2)) by a fixed-point multiply (exact for these binary
    // exponents); it is the decimal exponent of |v| or one less.
    int k = ((e + 52) * 78913) >> 18;
    // x = floor(|v| * 10^(17 - k)). |v| >= 1e-4 keeps 17 - k <= 22, so m * 10^(17 - k)
    // fits 128 bits; |v| < 2^53 whenever e < 0, so k <= 17 there.
    u128 x;
    if (e < 0) {
        x = (m * kWidePow10[17 - k]) >> -e;
    } else if (k <= 17) {
        x = (u128(m) << e) * kWidePow10[17 - k];
    } else {
        x = (u128(m) << e) / kWidePow10[k - 17];
    }
    // Now x < 10^19; one more digit means k was one short. floor(floor(y) / 10) = floor(y / 10).
    std::uint64_t digits = std::uint64_t(x);
    if (digits >= kPow10[18]) {
        digits /= 10;
        ++k;
    }
    return {digits, k};
}

// |v| = m * 2^e with m holding 53 bits and |v| >= 2^127, so e > 0: a whole number,
// expanded exactly in base 10^9 by shifting left 32 bits at a time.
Leading leadingDigitsOfLarge(std::uint64_t m, int e) {
    constexpr std::uint32_t kBase = 1000000000;
    std::uint32_t limbs[36];  // least significant first; 2^1024 has 309 digits
    int count = 0;
    for (; m != 0; m /= kBase) limbs[count++] = std::uint32_t(m % kBase);
    while (e > 0) {
        int shift = e < 32 ? e : 32;  // a limb (< 2^30) shifted by 32 plus the carry stays below 2^63
        e -= shift;
        std::uint64_t carry = 0;
        for (int i = 0; i < count; ++i) {
            std::uint64_t t = (std::uint64_t(limbs[i]) << shift) + carry;
            limbs[i] = std::uint32_t(t % kBase);
            carry = t / kBase;
        }
        for (; carry != 0; carry /= kBase) limbs[count++] = std::uint32_t(carry % kBase);
    }
    // At least 39 digits, so five limbs: the top one holds `top` digits, the next
    // one 9 more, and the third supplies the rest up to 18.
    std::uint32_t first = limbs[count - 1];
    int top = 1;
    while (top < 9 && first >= kPow10[top]) ++top;
    std::uint64_t digits = (std::uint64_t(first) * kBase + limbs[count - 2]) * kPow10[9 - top] +
                           limbs[count - 3] / kPow10[top];
    return {digits, top + 9 * (count - 1) - 1};
}

// "00" to "99", for writing two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `n` thousandths, n < 10^7, as 1 to 4 whole digits, the point and three
// places. The whole part and the places go in the two halves of a 64-bit
// word, which is split into lanes of two digits, then of one, a byte each,
// the first digit lowest; the places' leading digit, always zero, becomes the
// point. The whole digits are shifted past their leading zeros. Both halves
// go out in 4-byte stores that end inside the text, so nothing past it is
// touched. For machines that store the lowest byte first.
[[gnu::always_inline]] inline char* writeShortThousandths(char* out, std::uint32_t n) {
    std::uint64_t lanes = n / 1000 | std::uint64_t(n % 1000) << 32;
    std::uint64_t hundreds = (lanes * 10486 >> 20) & 0x0000007f0000007f;  // v / 100 for v < 10^4
    lanes = hundreds | (lanes - hundreds * 100) << 16;
    std::uint64_t tens = (lanes * 103 >> 10) & 0x000f000f000f000f;  // v / 10 for v < 100
    std::uint64_t digits = tens | (lanes - tens * 10) << 8;
    std::uint64_t text = digits | 0x3030302e30303030;
    // The whole part keeps its last digit even when it is zero.
    int zeros = std::countr_zero(digits | std::uint64_t(1) << 24) / 8;
    std::uint32_t whole = std::uint32_t(text >> 8 * zeros);
    std::uint32_t places = std::uint32_t(text >> 32);
    std::memcpy(out, &whole, 4);
    out += 4 - zeros;
    std::memcpy(out, &places, 4);
    return out + 4;
}

// The shortcut's range; see writeNearest.
constexpr double kNearestLimit = 0x1p33;
constexpr double kScale[4] = {1, 10, 100, 1000};

// |v| < 2^33, so the 17 significant digits reach the seventh decimal at least.
// Let x = |v| * 10^decimals exactly, s the double nearest to x (the product
// below; x < 2^43, so |s - x| <= 2^-11), and R the 17-digit form of |v|, so
// |R * 10^decimals - x| <= 0.5e-7 * 10^3 < 2^-14. A tie j + 1/2 has at most 14
// digits, so the 17-digit rounding never steps over it. When the fraction of s
// is more than 2^-8 away from 1/2, s, x and R * 10^decimals therefore lie on the
// same side of the same tie, all more than 2^-9 from it, and the text - R
// rounded half up to `decimals` places - is the whole number nearest to s.
// Closer to a tie it returns null and the digit path decides.
template <int decimals>
char* writeNearest(char* out, double magnitude, bool negative) {
    double scaled = magnitude * kScale[decimals];
    std::uint64_t n = std::uint64_t(std::int64_t(scaled));
    double fraction = scaled - double(n);  // exact: n is 0 or at least half of scaled
    if (fraction > 0.5 - kTieMargin && fraction < 0.5 + kTieMargin) return nullptr;
    n += fraction > 0.5 ? 1 : 0;

    *out = '-';
    out += negative ? 1 : 0;
    if constexpr (decimals == 3 && std::endian::native == std::endian::little) {
        if (n < kPow10[7]) return writeShortThousandths(out, std::uint32_t(n));
    }
    std::uint64_t whole = n / kPow10[decimals];
    unsigned places = unsigned(n % kPow10[decimals]);
    int length = 1;  // whole <= 2^33, ten digits at most
    while (whole >= kPow10[length]) ++length;
    char* at = out + length;
    for (; whole >= 100; whole /= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs + whole % 100 * 2, 2);
    }
    if (whole >= 10) {
        std::memcpy(at - 2, kDigitPairs + whole * 2, 2);
    } else {
        at[-1] = char('0' + whole);
    }
    out += length;
    *out++ = '.';
    if constexpr (decimals == 3) {
        *out++ = char('0' + places / 100);
        places %= 100;
    }
    if constexpr (decimals >= 2) {
        std::memcpy(out, kDigitPairs + places * 2, 2);
        return out + 2;
    }
    *out++ = char('0' + places);
    return out;
}

char* writeNearest(char* out, double magnitude, bool negative, int decimals) {
    switch (decimals) {
        case 1: return writeNearest<1>(out, magnitude, negative);
        case 2: return writeNearest<2>(out, magnitude, negative);
        default: return writeNearest<3>(out, magnitude, negative);
    }
}

char* writeZero(char* out, bool negative, int decimals) {
    if (negative) *out++ = '-';
    *out++ = '0';
    *out++ = '.';
    for (int i = 0; i < decimals; ++i) *out++ = '0';
    return out;
}

char* writeRounded(char* out, Leading lead, bool negative, int decimals) {
    // 17 significant digits, half up on the 18th: |v| ~ d * 10^(k - 16).
    std::uint64_t d = lead.digits / 10 + (lead.digits % 10 >= 5 ? 1 : 0);
    int k = lead.exponent;
    if (d == kPow10[17]) {  // 99999999999999999|5 became a new leading digit
        d = kPow10[16];
        ++k;
    }
    if (negative) *out++ = '-';

    int dropped = 16 - k - decimals;  // digits of d below the last printed place
    if (dropped > 0) {
        // Round to the last printed place, half up on the first dropped digit.
        std::uint64_t n = 0;
        if (dropped <= 17) {
            std::uint64_t q = d / kPow10[dropped - 1];
            n = q / 10 + (q % 10 >= 5 ? 1 : 0);
        }
        char text[24];  // up to 17 digits, the point and 3 decimals
        char* p = text + sizeof text;
        for (int i = 0; i < decimals; ++i, n /= 10) *--p = char('0' + n % 10);
        *--p = '.';
        do *--p = char('0' + n % 10);
        while ((n /= 10) != 0);
        std::size_t length = std::size_t(text + sizeof text - p);
        std::memcpy(out, p, length);
        return out + length;
    }

    // Every one of the 17 digits is printed: k + 1 integer digits, and every place
    // past the 17th digit is zero.
    char digits[17];
    for (int i = 16; i >= 0; --i, d /= 10) digits[i] = char('0' + d % 10);
    for (int i = 0; i <= k; ++i) *out++ = i < 17 ? digits[i] : '0';
    *out++ = '.';
    for (int i = k + 1; i <= k + decimals; ++i) *out++ = i < 17 ? digits[i] : '0';
    return out;
}

// Everything the shortcut leaves: non-finite values, zeros, values near a tie
// and large ones. Rare, so kept out of the shortcut's way.
[[gnu::noinline]] char* writeDigits(char* out, double value, int decimals) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    bool negative = (bits >> 63) != 0;
    int biased = int(bits >> 52) & 0x7ff;
    std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);

    if (biased == 0x7ff) {
        const char* text = fraction != 0 ? "nan" : negative ? "-inf" : "inf";
        std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }

    double magnitude = negative ? -value : value;
    // Below 1e-4 even the 17-digit rounding reaches at most 1.0000000000000000e-4,
    // which is zero at three places and fewer. Zero and the subnormals end here too.
    if (magnitude < 1e-4) return writeZero(out, negative && value != 0, decimals);

    std::uint64_t m = fraction | (std::uint64_t(1) << 52);
    int e = biased - 1075;
    Leading lead = magnitude < 0x1p127 ? leadingDigits(m, e) : leadingDigitsOfLarge(m, e);
    return writeRounded(out, lead, negative, decimals);
}

// Three places of |v| < 9999.999, zero and the smallest values included: most
// coordinates. writeNearest's reasoning holds, and below 1e-4 the text is
// zero with the sign of a negative value. Adding and taking away 2^52 rounds
// a value below 2^52 to the nearest whole number, so `fraction` is the
// distance to it, exact; a tie's neighbourhood is left to writeFixed.
char* writeShortThreePlaces(char* out, double value) {
    double scaled = std::fabs(value) * 1000;
    if (!(scaled < 9999999.0)) return nullptr;  // NaN too
    double nearest = (scaled + 0x1p52) - 0x1p52;
    double fraction = scaled - nearest;
    if (std::fabs(fraction) > 0.5 - kTieMargin) return nullptr;
    *out = '-';
    out += value < 0 ? 1 : 0;  // never for a negative zero
    return writeShortThousandths(out, std::uint32_t(std::int32_t(nearest)));
}

}  // namespace

char* writeFixed(char* out, double value, int decimals) {
    assert(decimals >= 1 && decimals <= 3);
    if constexpr (std::endian::native == std::endian::little) {
        if (decimals == 3) {
            if (char* end = writeShortThreePlaces(out, value)) return end;
        }
    }
    double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < kNearestLimit) {  // never true for NaN
        if (char* end = writeNearest(out, magnitude, std::signbit(value), decimals)) return end;
    }
    return writeDigits(out, value, decimals);
}

double readBackValue(double value, int decimals) {
    char text[kMaxFixedLength];
    char* end = writeFixed(text, value, decimals);
    double read = 0;
    std::from_chars(text, end, read);  // "inf", "-inf" and "nan" included
    return read;
}

}  // namespace kvadrix
