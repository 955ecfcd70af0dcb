// Where the checker's parts tell their findings. One Finding is composed in
// place, its text appended piece by piece into a buffer kept from finding to
// finding, handed to the job's callback and counted by severity: once the
// buffers have grown, telling a finding allocates nothing.
#pragma once

#include <string>
#include <string_view>

#include "Check.h"

namespace kvadrix::check {

// A figure as the messages write it: printf's "%.*f" in at most 63 characters.
struct Fixed {
    double value = 0;
    int decimals = 3;
};

// The pieces of a finding's text: words, letters, whole numbers, figures.
void append(std::string& text, std::string_view piece);
void append(std::string& text, char piece);
void append(std::string& text, long long piece);
inline void append(std::string& text, long piece) { append(text, static_cast<long long>(piece)); }
inline void append(std::string& text, int piece) { append(text, static_cast<long long>(piece)); }
void append(std::string& text, Fixed piece);

template <typename... Pieces>
void append(std::string& text, const Pieces&... pieces) requires(sizeof...(Pieces) > 1) {
    (append(text, pieces), ...);
}

// Where in its block a finding points, and the figure at fault.
struct At {
    int column = 0;    // 1-based place in the block of the character at fault; 0 for the whole block
    double value = 0;  // deviation, radius difference, coordinate, ...
};

// The column of a word's letter; 0 when the block has no such word.
inline int columnOf(const words::Word& word) { return word.found() ? int(word.letter + 1) : 0; }

class FindingSink {
public:
    explicit FindingSink(const CheckJob& job);

    // The arc of the blocks whose findings follow, told by the part that
    // measures it once it has: every finding about an arc block carries it.
    void setArc(const ArcCheck* arc) { arc_ = arc; }

    // A finding, its text the pieces in order. Without a severity, the one
    // of its code's row.
    template <typename... Pieces>
    void add(const BlockReport& block, Code code, At at, const Pieces&... pieces) {
        append(start(block, code, at), pieces...);
        tell();
    }
    template <typename... Pieces>
    void add(const BlockReport& block, Code code, Severity severity, At at, const Pieces&... pieces) {
        append(start(block, code, severity, at), pieces...);
        tell();
    }
    // The same in steps, for a text composed in a loop: the text to append
    // to, then tell() once it is whole.
    std::string& start(const BlockReport& block, Code code, At at);
    std::string& start(const BlockReport& block, Code code, Severity severity, At at);
    void tell();

    // The findings told so far, by severity.
    void count(CheckResult& result) const;

private:
    const CheckJob& job_;
    const ArcCheck* arc_ = nullptr;
    Finding finding_;
    long errors_ = 0, warnings_ = 0, notes_ = 0;
};

}  // namespace kvadrix::check
