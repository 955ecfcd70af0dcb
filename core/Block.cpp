// Block reading: the words of one block read into a ReadBlock, then applied
// to the state: the target position, the centre values, the feed, the motion
// mode and the per-block flags.
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

using words::isDigit;

constexpr float kFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The value of a number the word reader found ("-12.5", "+.5", "7."),
// correctly rounded to single precision and independent of the locale. As
// most words are typed, its digits make an integer of at most 2^24 over a
// power of ten of at most 10^10: both are exact floats and one division
// rounds their quotient correctly, to the value from_chars gives, which
// reads the rest.
float decimalValue(std::string_view text, const words::Word& word, const words::NumberDigits& digits) {
    constexpr std::uint64_t kExactLimit = std::uint64_t(1) << 24;
    float parsed = 0;
    if (digits.digits <= kExactLimit && digits.decimals <= 10) {
        parsed = float(digits.digits) / kFloatPowersOfTen[digits.decimals];
    } else {
        std::string_view number = words::numberText(text, word);
        if (number.front() == '+' || number.front() == '-') number.remove_prefix(1);
        std::from_chars(number.data(), number.data() + number.size(), parsed, std::chars_format::fixed);
    }
    // The sign goes on as a bit: a branch on it would be mispredicted as often as signs change.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(parsed) ^ std::uint32_t(digits.negative) << 31);
}

// The decimal written after a G word's number (the 1 of G91.1); -1 for none.
int writtenDecimal(std::string_view text, const words::Word& word) {
    std::size_t at = word.numberEnd;
    if (at + 1 >= text.size() || text[at] != '.' || !isDigit(text[at + 1])) return -1;
    int decimal = 0;
    for (++at; at < text.size() && isDigit(text[at]) && decimal < 1000; ++at) decimal = decimal * 10 + (text[at] - '0');
    return decimal;
}

// Slots for the letters a block is read for, in the order of Letter, and one for every other byte.
constexpr unsigned char kLetters = kValueLetters + 1;
constexpr unsigned char kOther = kLetters;
constexpr unsigned char kGSlot = static_cast<unsigned char>(Letter::kG);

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
    std::size_t size = 0;  // of the block's text, up to its terminator
};
static_assert(kBlockTextLimit <= 128);

void noteLetter(FirstLetters& found, const char* at) {
    unsigned char letter = kLetterOf[static_cast<unsigned char>(*at)];
    if (letter >= kLetters) return;
    if (found.at[letter] == nullptr) found.at[letter] = at;
    if (letter == kGSlot) {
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
    found.size = std::size_t(end - block);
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

static_assert(kMostGWords >= kBlockTextLimit);

void readBlock(const BlockBuffer& buffer, ReadBlock& into) {
    const char* block = buffer.bytes;
    const FirstLetters found = findLetters(block);
    const std::string_view text(block, found.size);
    into.sentinel = false;
    into.gCount = 0;

    // X, Y, Z, I, J, F: the first word of each; a sentinel in X, Y or Z
    // leaves every later word unread.
    for (std::size_t letter = 0; letter < kValueLetters; ++letter) {
        LetterWord& word = into.letters[letter];
        word = LetterWord{};
        const char* at = found.at[letter];
        if (into.sentinel || at == nullptr || !hasValue(at)) continue;
        words::NumberDigits digits;
        word.span = words::wordAt(text, std::size_t(at - block), digits);
        if (word.span.hasNumber()) word.value = decimalValue(text, word.span, digits);
        bool coordinate = letter <= std::size_t(Letter::kZ);
        into.sentinel = coordinate && word.value == kCoordinateSentinel;
    }
    if (into.sentinel) return;

    // Every G word, left to right, each read from its own text; a G word
    // without a number acts with the number the previous one had.
    int number = kUnwrittenGNumber;
    for (int half = 0; half < 2; ++half) {
        for (std::uint64_t marks = found.gAt[half]; marks != 0; marks &= marks - 1) {
            std::size_t offset = std::size_t(64 * half + std::countr_zero(marks));
            if (!hasValue(block + offset)) continue;
            GWord& g = into.g[into.gCount++];
            words::NumberDigits digits;
            g.span = words::wordAt(text, offset, digits);
            g.written = GCode{};
            if (g.span.hasNumber()) {
                number = int(digits.digits);  // at most nine digits: it fits
                if (digits.negative) number = -number;
                g.written = GCode{number, writtenDecimal(text, g.span)};
            }
            g.number = number;
            g.row = &gCodeActingAs(number);
        }
    }
}

void Decoder::interpretBlock(const BlockBuffer& buffer) {
    readBlock(buffer, read_);
    apply(read_);
}

// The words applied in the order they are read, the earlier edition's too:
// X, Y and Z, each of which may hold the sentinel and end the block; I and
// J, whose centre values are kept when a block has none; F; then every G
// word from left to right, a later one overriding an earlier one.
void Decoder::apply(const ReadBlock& read) {
    auto scaled = [this](float raw) {
        return machineNumber == kMachineThousandths ? double(raw) * scale : double(raw);
    };
    auto coordinate = [&](const LetterWord& word, float& raw, double& position, int& absent) {
        if (!word.present()) {
            absent = 1;
            return true;
        }
        raw = word.value;
        if (raw == kCoordinateSentinel) {
            thisBlock.sentinelSeen = 1;
            return false;
        }
        position = scaled(raw);
        return true;
    };

    savedX = curX;
    if (!coordinate(read.x(), thisBlock.wordX, curX, thisBlock.noX)) return;
    if (!coordinate(read.y(), thisBlock.wordY, curY, thisBlock.noY)) return;
    if (!coordinate(read.z(), thisBlock.wordZ, curZ, thisBlock.noZ)) return;
    if (read.i().present()) {
        thisBlock.wordI = read.i().value;
        centreI = scaled(thisBlock.wordI);
    }
    if (read.j().present()) {
        thisBlock.wordJ = read.j().value;
        centreJ = scaled(thisBlock.wordJ);
    }
    if (read.f().present()) {
        thisBlock.feed = read.f().value;
        thisBlock.feedPending = 1;
    }
    for (const GWord* g = read.gBegin(); g != read.gEnd(); ++g) {
        thisBlock.gNumber = g->number;
        switch (g->effect()) {
            case GEffect::kMotionMode: motionMode = g->row->sets; break;
            case GEffect::kPositioning:
            case GEffect::kHold: thisBlock.positioning = g->row->sets; break;
            case GEffect::kDwell:
                thisBlock.dwell = kDwellCode;
                curX = savedX;
                break;
            case GEffect::kReadPast: break;
        }
    }
}

}  // namespace kvadrix::KVADRIX_EDITION
