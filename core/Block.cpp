// Block interpretation: the words of one block become the target position,
// the centre values, the feed, the motion mode and the per-block flags.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

constexpr int kWordCapacity = 20;   // X, Y, Z, I, J, F: 19 characters and a terminator
constexpr int kGWordCapacity = 10;  // G: 9 characters and a terminator

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr float kFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Digits with at most one point (a second one ends the number), as most
// words are typed: when they make an integer of at most 2^24 over a power of
// ten of at most 10^10, both are exact floats and one division rounds their
// quotient correctly, to the value from_chars would give. False for anything
// else, which from_chars then reads.
bool readShortDecimal(const char* text, const char* end, float& value) {
    constexpr std::uint32_t kExactLimit = std::uint32_t(1) << 24;
    std::uint64_t digits = 0;
    int decimals = 0;
    bool point = false;
    for (; text != end; ++text) {
        if (*text == '.') {
            if (point) break;
            point = true;
            continue;
        }
        digits = digits * 10 + std::uint64_t(*text - '0');
        decimals += point ? 1 : 0;
        if (digits > kExactLimit || decimals > 10) return false;
    }
    value = float(digits) / kFloatPowersOfTen[decimals];
    return true;
}

// The leading decimal number of a value text (blanks, an optional sign,
// digits with an optional point), correctly rounded to single precision and
// independent of the locale. A text without a number leaves `value` alone.
void readFloat(std::string_view word, float& value) {
    const char* text = word.data();
    const char* end = text + word.size();
    while (text != end && (*text == ' ' || *text == '\n')) ++text;
    bool negative = text != end && *text == '-';
    if (text != end && (*text == '+' || *text == '-')) ++text;
    if (text == end || !(isDigit(*text) || (*text == '.' && text + 1 != end && isDigit(text[1])))) return;
    const char* stop = text;
    while (stop != end && (isDigit(*stop) || *stop == '.')) ++stop;
    float parsed = 0;
    if (!readShortDecimal(text, stop, parsed)) {
        auto [last, error] = std::from_chars(text, stop, parsed, std::chars_format::fixed);
        if (error != std::errc() || last == text) return;
    }
    value = negative ? -parsed : parsed;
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

// The letters a block is read for, in the order they are read.
enum Letter { kX, kY, kZ, kI, kJ, kF, kG, kLetters, kOther, kEnd };

constexpr std::array<unsigned char, 256> letterTable() {
    std::array<unsigned char, 256> table{};
    table.fill(kOther);
    const char letters[] = "XYZIJFG";
    for (int i = 0; i < kLetters; ++i) table[static_cast<unsigned char>(letters[i])] = static_cast<unsigned char>(i);
    table[0] = kEnd;
    return table;
}
constexpr std::array<unsigned char, 256> kLetterOf = letterTable();

// The first occurrence of each letter in one pass over the block, as a
// search for each of them would find it; null where there is none.
struct FirstLetters {
    char* at[kLetters] = {};
};

FirstLetters findLetters(char* block) {
    FirstLetters found;
    for (char* at = block;; ++at) {
        unsigned char letter = kLetterOf[static_cast<unsigned char>(*at)];
        if (letter < kLetters) {
            if (found.at[letter] == nullptr) found.at[letter] = at;
        } else if (letter == kEnd) {
            return found;
        }
    }
}

}  // namespace

void Decoder::interpretBlock(char* block, const char* /*lookAhead*/) {
    const FirstLetters letters = findLetters(block);
    // The value text of the first word of `letter`; empty when it has none.
    auto word = [&](Letter letter) {
        return letters.at[letter] == nullptr ? std::string_view() : wordValue(letters.at[letter], kWordCapacity);
    };
    auto scaled = [this](float raw) {
        return machineNumber == kMachineThousandths ? double(raw) * scale : double(raw);
    };
    // X, Y and Z in this order; a sentinel ends the block's reading at once,
    // leaving every later word unread.
    auto coordinate = [&](Letter letter, float& raw, double& position, int& absent) {
        std::string_view value = word(letter);
        if (value.empty()) {
            absent = 1;
            return true;
        }
        noteWord(block, letters.at[letter]);
        readFloat(value, raw);
        if (raw == kCoordinateSentinel) {
            thisBlock.sentinelSeen = 1;
            return false;
        }
        position = scaled(raw);
        return true;
    };

    if (observer != nullptr) wordsTaken_.reset();
    savedX = curX;
    if (!coordinate(kX, thisBlock.wordX, curX, thisBlock.noX)) return;
    if (!coordinate(kY, thisBlock.wordY, curY, thisBlock.noY)) return;
    if (!coordinate(kZ, thisBlock.wordZ, curZ, thisBlock.noZ)) return;

    // Centre values are modal: a block without I (J) keeps the last one.
    if (std::string_view value = word(kI); !value.empty()) {
        noteWord(block, letters.at[kI]);
        readFloat(value, thisBlock.wordI);
        centreI = scaled(thisBlock.wordI);
    }
    if (std::string_view value = word(kJ); !value.empty()) {
        noteWord(block, letters.at[kJ]);
        readFloat(value, thisBlock.wordJ);
        centreJ = scaled(thisBlock.wordJ);
    }

    if (std::string_view value = word(kF); !value.empty()) {
        noteWord(block, letters.at[kF]);
        readFloat(value, thisBlock.feed);
        thisBlock.feedPending = 1;
    }

    // Every G word, left to right, each read from its own text; a G word
    // without a number acts with the number the previous one had. The block
    // text ends before its first G afterwards.
    char* firstG = letters.at[kG];
    for (char* at = firstG; at != nullptr; at = std::strchr(at + 1, 'G')) {
        std::string_view value = wordValue(at, kGWordCapacity);
        if (value.empty()) continue;
        noteWord(block, at);
        readInt(value, thisBlock.gNumber);
        applyGWord();
    }
    if (firstG != nullptr) *firstG = '\0';
}

// Where the block's words were found (the first `letter` at or after
// `from`), for an observer only.
void Decoder::noteWord(const char* block, const char* letter) {
    if (observer != nullptr) wordsTaken_.set(std::size_t(letter - block));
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
