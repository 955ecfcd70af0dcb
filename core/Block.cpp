// Block interpretation: the words of one block become the target position,
// the centre values, the feed, the motion mode and the per-block flags.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

using words::isDigit;
using words::kGWordCapacity;
using words::kWordCapacity;

constexpr float kFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Digits with at most one point (a second one ends the number), as most
// words are typed: when they make an integer of at most 2^24 over a power of
// ten of at most 10^10, both are exact floats and one division rounds their
// quotient correctly, to the value from_chars would give. False for anything
// else, which from_chars then reads. The number starts at text[at] and ends
// at the first character that is neither a digit nor the first point, or at
// text[limit].
bool readShortDecimal(const char* text, int at, int limit, float& value) {
    constexpr std::uint32_t kExactLimit = std::uint32_t(1) << 24;
    std::uint64_t digits = 0;
    for (; at < limit && isDigit(text[at]); ++at) {
        digits = digits * 10 + std::uint64_t(text[at] - '0');
        if (digits > kExactLimit) return false;
    }
    int decimals = 0;
    if (at < limit && text[at] == '.') {
        for (++at; at < limit && isDigit(text[at]); ++at) {
            digits = digits * 10 + std::uint64_t(text[at] - '0');
            ++decimals;
            if (digits > kExactLimit || decimals > 10) return false;
        }
    }
    value = float(digits) / kFloatPowersOfTen[decimals];
    return true;
}

// What readShortDecimal leaves, by from_chars, negated when `negative`;
// `value` is left alone when there is no number. Rare, so kept out of its way
// (its result never passes through the caller's memory).
[[gnu::noinline]] void readLongDecimal(const char* text, int at, int limit, bool negative, float& value) {
    int stop = at;
    while (stop < limit && (isDigit(text[stop]) || text[stop] == '.')) ++stop;
    float parsed = 0;
    auto [last, error] = std::from_chars(text + at, text + stop, parsed, std::chars_format::fixed);
    if (error == std::errc() && last != text + at) value = negative ? -parsed : parsed;
}

// One bit (the top one) in each byte of `bytes` that is not an ASCII digit,
// the first byte lowest: adding 0x46 sets it above '9', taking away 0x30
// below '0' and from 0xba up, and the one or the other from 0x80 to 0xb9.
// Only the first mark is sure: a carry or a borrow crosses into the next
// byte from a byte that is not a digit, never from one that is.
std::uint64_t nonDigitsIn(std::uint64_t bytes) {
    constexpr std::uint64_t kTop = 0x8080808080808080u;
    return ((bytes + 0x4646464646464646u) | (bytes - 0x3030303030303030u)) & kTop;
}

// The number the eight digits of `bytes` make, the first byte the most
// significant; a zero byte counts as the digit 0.
std::uint32_t eightDigits(std::uint64_t bytes) {
    bytes = (bytes & 0x0f0f0f0f0f0f0f0fu) * 2561 >> 8;
    bytes = (bytes & 0x00ff00ff00ff00ffu) * 6553601 >> 16;
    return std::uint32_t((bytes & 0x0000ffff0000ffffu) * 42949672960001 >> 32);
}

// The number as most words are typed: a sign or none, then at most eight
// digits with at most one point among them, its end seen in the bytes read.
// The digits are gathered into one word without the point and made a number
// together, so the length of the number decides no branch. The value is the
// one readShortDecimal gives. False for anything else (a leading blank, no
// number, a longer one, more than 2^24), which is left to readFloat. Reads
// the 17 bytes from `text`, whatever lies past the number; for machines that
// store the lowest byte first.
bool readPackedDecimal(const char* text, float& value) {
    constexpr std::uint32_t kExactLimit = std::uint32_t(1) << 24;
    bool negative = text[0] == '-';
    const char* digits = text + (negative || text[0] == '+' ? 1 : 0);
    std::uint64_t whole;
    std::memcpy(&whole, digits, 8);
    int wholeCount = std::countr_zero(nonDigitsIn(whole)) / 8;  // 8 when its end is not among them
    bool point = wholeCount < 8 && digits[wholeCount] == '.';
    std::uint64_t fraction;
    std::memcpy(&fraction, digits + std::min(wholeCount, 7) + 1, 8);
    int decimals = point ? std::countr_zero(nonDigitsIn(fraction)) / 8 : 0;
    int count = wholeCount + decimals;
    if (wholeCount == 8 || decimals == 8 || count == 0 || count > 8) return false;

    auto firstBytes = [](int n) { return (std::uint64_t(1) << 8 * n) - 1; };  // n < 8
    std::uint64_t packed = (whole & firstBytes(wholeCount)) | (fraction & firstBytes(decimals)) << 8 * wholeCount;
    std::uint32_t number = eightDigits(packed << 8 * (8 - count));
    if (number > kExactLimit) return false;
    // The sign goes on as a bit: a branch on it would be mispredicted as often as signs change.
    float magnitude = float(number) / kFloatPowersOfTen[decimals];
    value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^ std::uint32_t(negative) << 31);
    return true;
}

// The leading decimal number of the value text that starts at `text` (blanks,
// an optional sign, digits with an optional point), correctly rounded to
// single precision and independent of the locale. It is read from no more
// characters than the word buffer holds (wordValue's cut); every character it
// takes is a value character, so it stops where the value text ends. A text
// without a number leaves `value` alone. The bytes up to `readable` may be
// read past the text.
void readFloat(const char* text, const char* readable, float& value) {
    if constexpr (std::endian::native == std::endian::little) {
        if (readable - text >= 17 && readPackedDecimal(text, value)) return;
    }
    constexpr int kLimit = kWordCapacity - 1;
    int at = 0;
    while (at < kLimit && text[at] == ' ') ++at;
    bool negative = at < kLimit && text[at] == '-';
    if (at < kLimit && (text[at] == '+' || text[at] == '-')) ++at;
    if (at == kLimit || !(isDigit(text[at]) || (text[at] == '.' && at + 1 < kLimit && isDigit(text[at + 1])))) return;
    float parsed = 0;
    if (readShortDecimal(text, at, kLimit, parsed)) {
        value = negative ? -parsed : parsed;
    } else {
        readLongDecimal(text, at, kLimit, negative, value);
    }
}

// The leading integer of a G value text; at most nine digits, so it fits.
void readInt(std::string_view word, int& value) {
    const char* text = word.data();
    const char* end = text + word.size();
    while (text != end && (*text == ' ' || *text == '\n')) ++text;
    bool negative = text != end && *text == '-';
    if (text != end && (*text == '+' || *text == '-')) ++text;
    if (text == end || !isDigit(*text)) return;
    int parsed = 0;
    while (text != end && isDigit(*text)) parsed = parsed * 10 + (*text++ - '0');
    value = negative ? -parsed : parsed;
}

// The number of the G word whose letter stands at `at`, as readInt reads it
// from the word's value text; false when there is no value text. One digit
// or two right after the letter, as G words are mostly typed, are read on
// the spot.
bool readGNumber(const char* at, int& number) {
    if (isDigit(at[1]) && !isDigit(at[2])) {
        number = at[1] - '0';
        return true;
    }
    if (isDigit(at[1]) && isDigit(at[2]) && !isDigit(at[3])) {
        number = 10 * (at[1] - '0') + (at[2] - '0');
        return true;
    }
    std::string_view value = wordValue(at, kGWordCapacity);
    if (value.empty()) return false;
    readInt(value, number);
    return true;
}

// The letters a block is read for, in the order they are read.
enum Letter { kX, kY, kZ, kI, kJ, kF, kG, kLetters, kOther };

constexpr std::array<unsigned char, 256> letterTable() {
    std::array<unsigned char, 256> table{};
    table.fill(kOther);
    static_assert(words::kReadLetters.size() == kLetters);
    for (int i = 0; i < kLetters; ++i) table[static_cast<unsigned char>(words::kReadLetters[i])] = static_cast<unsigned char>(i);
    return table;
}
constexpr std::array<unsigned char, 256> kLetterOf = letterTable();

// The first occurrence of each letter in one pass over the block, as a
// search for each of them would find it (null where there is none), and
// every G as a bit at its offset in the block.
struct FirstLetters {
    const char* at[kLetters] = {};
    std::uint64_t gAt[2] = {};  // bit i of gAt[i / 64]: a G at block[i]; a block holds at most 98 characters
    const char* block = nullptr;
};
static_assert(kBlockTextLimit <= 128);

void noteLetter(FirstLetters& found, const char* at) {
    unsigned char letter = kLetterOf[static_cast<unsigned char>(*at)];
    if (letter >= kLetters) return;
    if (found.at[letter] == nullptr) found.at[letter] = at;
    if (letter == kG) {
        auto offset = std::size_t(at - found.block);
        found.gAt[offset / 64] |= std::uint64_t(1) << offset % 64;
    }
}

// One bit (the top one) in each byte of `bytes` that is 'A' (0x41) or above:
// every letter, and whatever else lies above them; digits, blanks, signs,
// points and line ends lie below. No carry crosses a byte, since
// (b & 0x7f) + 0x3f stays below 0x100.
std::uint64_t lettersIn(std::uint64_t bytes) {
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    constexpr std::uint64_t kTop = 0x8080808080808080u;
    return (((bytes & kLow7) + 0x3f3f3f3f3f3f3f3fu) | bytes) & kTop;
}

// Eight bytes at a time where the machine stores them lowest first, then
// byte by byte; only the bytes before the block's terminator are read.
FirstLetters findLetters(const char* block) {
    FirstLetters found;
    found.block = block;
    const char* end = block + std::strlen(block);
    const char* at = block;
    if constexpr (std::endian::native == std::endian::little) {
        auto noteAll = [&found](const char* from, std::uint64_t marks) {
            for (; marks != 0; marks &= marks - 1) noteLetter(found, from + std::countr_zero(marks) / 8);
        };
        for (; end - at >= 8; at += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, at, 8);
            noteAll(at, lettersIn(bytes));
        }
        // The rest, fewer than eight bytes, as the top of the block's last eight.
        if (at != end && end - block >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, end - 8, 8);
            noteAll(end - 8, lettersIn(bytes) & ~std::uint64_t(0) << 8 * (8 - (end - at)));
            at = end;
        }
    }
    for (; at != end; ++at) noteLetter(found, at);
    return found;
}

}  // namespace

void Decoder::interpretBlock(const BlockBuffer& buffer) {
    const char* block = buffer.bytes;
    const FirstLetters letters = findLetters(block);
    // Whether the first word of `letter` has a value text; its number is read from just after the letter.
    auto present = [&](Letter letter) { return letters.at[letter] != nullptr && hasValue(letters.at[letter]); };
    auto number = [&](Letter letter, float& raw) { readFloat(letters.at[letter] + 1, std::end(buffer.bytes), raw); };
    auto scaled = [this](float raw) {
        return machineNumber == kMachineThousandths ? double(raw) * scale : double(raw);
    };
    // X, Y and Z in this order; a sentinel ends the block's reading at once,
    // leaving every later word unread.
    auto coordinate = [&](Letter letter, float& raw, double& position, int& absent) {
        if (!present(letter)) {
            absent = 1;
            return true;
        }
        noteWord(block, letters.at[letter]);
        number(letter, raw);
        if (raw == kCoordinateSentinel) {
            thisBlock.sentinelSeen = 1;
            return false;
        }
        position = scaled(raw);
        return true;
    };

    if (observer != nullptr) {
        wordsTaken_.reset();
        std::fill(std::begin(wordsReadAt_), std::end(wordsReadAt_), -1);
    }
    savedX = curX;
    if (!coordinate(kX, thisBlock.wordX, curX, thisBlock.noX)) return;
    if (!coordinate(kY, thisBlock.wordY, curY, thisBlock.noY)) return;
    if (!coordinate(kZ, thisBlock.wordZ, curZ, thisBlock.noZ)) return;

    // Centre values are modal: a block without I (J) keeps the last one.
    if (present(kI)) {
        noteWord(block, letters.at[kI]);
        number(kI, thisBlock.wordI);
        centreI = scaled(thisBlock.wordI);
    }
    if (present(kJ)) {
        noteWord(block, letters.at[kJ]);
        number(kJ, thisBlock.wordJ);
        centreJ = scaled(thisBlock.wordJ);
    }

    if (present(kF)) {
        noteWord(block, letters.at[kF]);
        number(kF, thisBlock.feed);
        thisBlock.feedPending = 1;
    }

    // Every G word, left to right, each read from its own text; a G word
    // without a number acts with the number the previous one had.
    for (int half = 0; half < 2; ++half) {
        for (std::uint64_t marks = letters.gAt[half]; marks != 0; marks &= marks - 1) {
            const char* at = block + 64 * half + std::countr_zero(marks);
            if (!readGNumber(at, thisBlock.gNumber)) continue;
            noteWord(block, at);
            applyGWord();
        }
    }
}

// Where the block's words were found (the first `letter` at or after
// `from`), for an observer only.
void Decoder::noteWord(const char* block, const char* letter) {
    if (observer == nullptr) return;
    wordsTaken_.set(std::size_t(letter - block));
    std::size_t read = words::kReadLetters.find(*letter);
    if (read < std::size(wordsReadAt_)) wordsReadAt_[read] = int(letter - block);
}

void Decoder::applyGWord() {
    switch (thisBlock.gNumber) {
        case 0: thisBlock.positioning = kRapidPosition; break;
        case 1: motionMode = kLinear; break;
        case 2: motionMode = kClockwise; break;
        case 3: motionMode = kCounterClockwise; break;
        case 4: thisBlock.dwell = kDwellCode; curX = savedX; break;
        case 58: thisBlock.positioning = kHoldPosition; break;
        case 90: thisBlock.positioning = kRapidPosition; break;
        default: break;
    }
}

}  // namespace kvadrix::KVADRIX_EDITION
