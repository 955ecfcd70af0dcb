// The word reader on a block's text held as a string, for the programs that
// need to know what the conversion will read (core/Words.h).
#include <algorithm>
#include <iterator>
#include <limits>

#include "Words.h"

namespace kvadrix::words {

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
    // A G word holds at most nine digits, which fit; a longer number (an M
    // or P word's) is taken as the largest int, which no code has.
    constexpr std::size_t kDigitsThatFit = 9;
    if (number.size() > kDigitsThatFit) return negative ? -std::numeric_limits<int>::max() : std::numeric_limits<int>::max();
    int value = 0;
    for (char c : number) value = value * 10 + (c - '0');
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
