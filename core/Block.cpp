// Block interpretation: the words of one block become the target position,
// the centre values, the feed, the motion mode and the per-block flags.
#include <charconv>
#include <cstring>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

constexpr int kWordCapacity = 20;   // X, Y, Z, I, J, F: 19 characters and a terminator
constexpr int kGWordCapacity = 10;  // G: 9 characters and a terminator

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of a value text (blanks, an optional sign,
// digits with an optional point), correctly rounded to single precision and
// independent of the locale. A text without a number leaves `value` alone.
void readFloat(const char* text, float& value) {
    while (*text == ' ' || *text == '\n') ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    if (!isDigit(*text) && !(*text == '.' && isDigit(text[1]))) return;
    const char* end = text;
    while (isDigit(*end) || *end == '.') ++end;
    float parsed = 0;
    auto [stop, error] = std::from_chars(text, end, parsed, std::chars_format::fixed);
    if (error != std::errc() || stop == text) return;
    value = negative ? -parsed : parsed;
}

// The leading integer of a G value text; at most nine digits, so it fits.
void readInt(const char* text, int& value) {
    while (*text == ' ' || *text == '\n') ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    if (!isDigit(*text)) return;
    int parsed = 0;
    while (isDigit(*text)) parsed = parsed * 10 + (*text++ - '0');
    value = negative ? -parsed : parsed;
}

}  // namespace

void Decoder::interpretBlock(char* block, const char* /*lookAhead*/) {
    char word[kWordCapacity];
    auto scaled = [this](float raw) {
        return machineNumber == kMachineThousandths ? double(raw) * scale : double(raw);
    };
    // X, Y and Z in this order; a sentinel ends the block's reading at once,
    // leaving every later word unread.
    auto coordinate = [&](char letter, float& raw, double& position, int& absent) {
        if (extractWord(block, letter, word, kWordCapacity) == 0) {
            absent = 1;
            return true;
        }
        noteWord(block, letter);
        readFloat(word, raw);
        if (raw == kCoordinateSentinel) {
            thisBlock.sentinelSeen = 1;
            return false;
        }
        position = scaled(raw);
        return true;
    };

    if (observer != nullptr) wordsTaken_.reset();
    savedX = curX;
    if (!coordinate('X', thisBlock.wordX, curX, thisBlock.noX)) return;
    if (!coordinate('Y', thisBlock.wordY, curY, thisBlock.noY)) return;
    if (!coordinate('Z', thisBlock.wordZ, curZ, thisBlock.noZ)) return;

    // Centre values are modal: a block without I (J) keeps the last one.
    if (extractWord(block, 'I', word, kWordCapacity) != 0) {
        noteWord(block, 'I');
        readFloat(word, thisBlock.wordI);
        centreI = scaled(thisBlock.wordI);
    }
    if (extractWord(block, 'J', word, kWordCapacity) != 0) {
        noteWord(block, 'J');
        readFloat(word, thisBlock.wordJ);
        centreJ = scaled(thisBlock.wordJ);
    }

    if (extractWord(block, 'F', word, kWordCapacity) != 0) {
        noteWord(block, 'F');
        readFloat(word, thisBlock.feed);
        thisBlock.feedPending = 1;
    }

    // Every G word, left to right, each read from its own text; a G word
    // without a number acts with the number the previous one had. The block
    // text ends before its first G afterwards.
    char* firstG = nullptr;
    for (char* at = std::strchr(block, 'G'); at != nullptr; at = std::strchr(at + 1, 'G')) {
        if (firstG == nullptr) firstG = at;
        char gWord[kGWordCapacity];
        if (extractWord(at, 'G', gWord, kGWordCapacity) == 0) continue;
        noteWord(block, 'G', at);
        readInt(gWord, thisBlock.gNumber);
        applyGWord();
    }
    if (firstG != nullptr) *firstG = '\0';
}

// Where the block's words were found (the first `letter` at or after
// `from`), for an observer only.
void Decoder::noteWord(const char* block, char letter, const char* from) {
    if (observer != nullptr) wordsTaken_.set(std::size_t(std::strchr(from, letter) - block));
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
