// extractWord: the reader of core/Words.h copying one word into a buffer.
#include <cstring>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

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
