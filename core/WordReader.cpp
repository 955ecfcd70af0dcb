// The word reader on a block's text held as a string, for the programs that
// need to know what the conversion will read (core/Words.h).
#include <algorithm>
#include <iterator>

#include "Words.h"

namespace kvadrix::words {

namespace {

// The character at `at`, or the terminator past the text.
char charAt(std::string_view text, std::size_t at) { return at < text.size() ? text[at] : '\0'; }

// The leading number of the value text [begin, end), as the conversion reads
// it: blanks skipped (and, for G, the line end), an optional sign, digits
// with one point for coordinates, digits alone for G.
void findNumber(std::string_view text, char letter, std::size_t begin, std::size_t end, Word& word) {
    bool gWord = letter == 'G';
    std::size_t at = begin;
    while (at < end && (text[at] == ' ' || (gWord && text[at] == '\n'))) ++at;
    std::size_t signAt = at;
    if (at < end && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t digitsAt = at;
    while (at < end && isDigit(text[at])) ++at;
    if (!gWord && at < end && text[at] == '.') {
        ++at;
        while (at < end && isDigit(text[at])) ++at;
    }
    bool anyDigit = std::any_of(text.begin() + long(digitsAt), text.begin() + long(at), isDigit);
    if (!anyDigit) return;
    word.numberBegin = signAt;
    word.numberEnd = at;
}

}  // namespace

Word wordAt(std::string_view text, std::size_t at) {
    Word word;
    if (at >= text.size()) return word;
    word.letter = at;
    char letter = text[at];
    char next = charAt(text, at + 1);
    bool positional = letter == 'G' || letter == 'X' || letter == 'Y' || letter == 'Z';
    if (positional && (isUpper(next) || next == '\n')) {
        // Read with that one character as its value, which holds no number.
        word.end = at + 1;
        word.read = true;
        return word;
    }
    std::size_t end = at + 1;
    while (end < text.size() && isValueChar(text[end])) ++end;
    word.end = end;
    word.read = end > at + 1;
    if (!word.read) return word;
    int capacity = letter == 'G' ? kGWordCapacity : kWordCapacity;
    findNumber(text, letter, at + 1, std::min(end, at + std::size_t(capacity)), word);
    return word;
}

Word findWord(std::string_view text, char letter) {
    std::size_t at = text.find(letter);
    return at == kNone ? Word{} : wordAt(text, at);
}

std::string_view numberText(std::string_view text, const Word& word) {
    if (!word.hasNumber()) return {};
    return text.substr(word.numberBegin, word.numberEnd - word.numberBegin);
}

int integerNumber(std::string_view text, const Word& word, int fallback) {
    std::string_view number = numberText(text, word);
    if (number.empty()) return fallback;
    bool negative = number.front() == '-';
    if (number.front() == '+' || negative) number.remove_prefix(1);
    int value = 0;
    for (char c : number) value = value * 10 + (c - '0');  // at most nine digits: it fits
    return negative ? -value : value;
}

std::vector<Comment> comments(std::string_view text) {
    std::vector<Comment> spans;
    CommentScanner scanner;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool inside = scanner.inComment(text[i]);
        if (!inside) continue;
        if (spans.empty() || spans.back().end != i || spans.back().closed) spans.push_back({i, i, false});
        spans.back().end = i + 1;
        spans.back().closed = text[i] == ')' && text[spans.back().begin] == '(' && i > spans.back().begin;
    }
    return spans;
}

// The spans come in text order and never overlap: the one that could hold
// `at` is the last to begin at or before it.
bool insideComment(const std::vector<Comment>& spans, std::size_t at) {
    auto after = std::upper_bound(spans.begin(), spans.end(), at,
                                  [](std::size_t offset, const Comment& c) { return offset < c.begin; });
    return after != spans.begin() && at < std::prev(after)->end;
}

bool insideBrackets(std::string_view text, std::size_t at) {
    CommentScanner comments;
    BracketScanner brackets;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        if (!comments.inComment(text[i])) brackets.see(text[i]);
    return brackets.inside();
}

}  // namespace kvadrix::words
