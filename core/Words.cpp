// Address words: a letter and the characters of its value, found by a plain
// byte scan of the block. There is no notion of word boundaries: the first
// occurrence of the letter wins, inside a comment or another word included.
#include <cstring>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

// Plain ASCII classes; bytes above 127 (Cyrillic in code page 866) are neither.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isValueChar(char c) { return isDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.'; }

// G, X, Y and Z right before another letter or the line end count as
// present, with that one character as their (numberless) value.
bool isPositionalAlone(const char* at) {
    char letter = *at;
    bool positional = letter == 'G' || letter == 'X' || letter == 'Y' || letter == 'Z';
    return positional && (isUpper(at[1]) || at[1] == '\n');
}

}  // namespace

bool hasValue(const char* at) { return isValueChar(at[1]) || isPositionalAlone(at); }

std::string_view wordValue(const char* at, int capacity) {
    const char* value = at + 1;
    if (isPositionalAlone(at)) return {value, 1};

    int count = 0;
    while (isValueChar(value[count])) ++count;

    // A value text longer than the word buffer is cut to its capacity; the
    // leading number, which is all that is ever read, survives whenever it fits.
    if (count > capacity - 1) count = capacity - 1;
    return {value, std::size_t(count)};
}

int extractWord(const char* block, char letter, char* word, int capacity) {
    const char* at = std::strchr(block, letter);
    if (at == nullptr || *at == '\0') return 0;  // strchr finds the terminator itself for '\0'
    std::string_view value = wordValue(at, capacity);
    if (value.empty()) return 0;
    std::memcpy(word, value.data(), value.size());
    word[value.size()] = '\0';
    return int(value.size());
}

}  // namespace kvadrix::KVADRIX_EDITION
