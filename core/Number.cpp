// writeFixed. All that decides the text is the first 18 significant digits of
// the exact value, truncated; they are found with 128-bit integer arithmetic for
// 1e-4 <= |v| < 2^127 and with a small base-10^9 big integer above that (those
// values are whole numbers). Everything below 1e-4 is written as zero.
#include "Number.h"

#include <array>
#include <bit>
#include <cassert>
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

}  // namespace

char* writeFixed(char* out, double value, int decimals) {
    assert(decimals >= 1 && decimals <= 3);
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

}  // namespace kvadrix
