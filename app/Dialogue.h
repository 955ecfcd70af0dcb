// The console dialogue: the program's entry point and its whole user interface.
#pragma once

#include <cstdio>
#include <string>

namespace kvadrix {

// Answers typed on standard input, read as whitespace-separated tokens.
class AnswerReader {
public:
    explicit AnswerReader(std::FILE* input) : input_(input) {}

    // The next token, whole; empty at the end of the input.
    std::string readToken();
    // A decimal integer at the start of the next token, clamped to the range
    // of int. When the token does not begin with a number, it stays unread
    // and `fallback` is returned.
    int readNumber(int fallback);

private:
    int get();
    void unget(int c);
    void skipSpace();

    std::FILE* input_;
    int pending_[2] = {};  // characters read ahead and given back, last one on top
    int pendingCount_ = 0;
};

// Runs the dialogue on `answers` and returns the exit status.
int runDialogue(std::FILE* answers);

}  // namespace kvadrix
