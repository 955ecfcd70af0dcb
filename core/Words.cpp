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

}  // namespace

int extractWord(const char* block, char letter, char* word, int capacity) {
    const char* at = std::strchr(block, letter);
    if (at == nullptr || *at == '\0') return 0;  // strchr finds the terminator itself for '\0'
    const char* value = at + 1;

    // G, X, Y and Z right before another letter or the line end count as
    // present, with that one character as their (numberless) value.
    bool positional = letter == 'G' || letter == 'X' || letter == 'Y' || letter == 'Z';
    if (positional && (isUpper(*value) || *value == '\n')) {
        word[0] = *value;
        word[1] = '\0';
        return 1;
    }

    int count = 0;
    while (isValueChar(value[count])) ++count;
    if (count == 0) return 0;

    // A value text longer than the word buffer is cut to its capacity; the
    // leading number, which is all that is ever read, survives whenever it fits.
    if (count > capacity - 1) count = capacity - 1;
    for (int i = 0; i < count; ++i) word[i] = value[i];
    word[count] = '\0';
    return count;
}

}  // namespace kvadrix::KVADRIX_EDITION
