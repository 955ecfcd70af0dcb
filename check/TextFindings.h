// Findings about a block's text: a line read as several blocks
// (LineSplit), and one pass over each block's characters (TextFindings):
// a lone CR, bytes above 127, letters and signs the conversion does not
// read, lower-case and repeated words, and at every word the conversion
// took, whether it came from a comment, lacks its number or is a G code the
// conversion reads past.
#pragma once

#include <vector>

#include "FindingSink.h"

namespace kvadrix::check {

class LineSplit final : public BlockObserver {
public:
    explicit LineSplit(FindingSink& sink) : sink_(sink) {}

    void blockConverted(const BlockReport& block) override;

    // Whether the block just converted goes on with the line of the block before it.
    bool continues() const { return continues_; }

private:
    FindingSink& sink_;
    long previousLine_ = 0;
    bool previousEndedLine_ = true;
    bool continues_ = false;
    bool splitReported_ = false;  // line-split told for the line
};

class TextFindings final : public BlockObserver {
public:
    TextFindings(FindingSink& sink, const LineSplit& lines) : sink_(sink), lines_(lines) {}

    void blockConverted(const BlockReport& block) override;

private:
    // What the pass has told about the block so far: each once per block.
    struct Told {
        bool loneCr = false, nonAscii = false, parameter = false, expression = false;
        unsigned unreadLetters = 0;              // bit per letter, A to Z
        std::vector<const GCodeRow*> codes;      // G codes told as unread
    };

    void checkText(const BlockReport& block);
    void checkMark(const BlockReport& block, std::size_t k, Told& told);
    void checkLetter(const BlockReport& block, std::size_t k, Told& told);
    void checkUnreadLetter(const BlockReport& block, std::size_t k, const words::Word& word);
    void checkWord(const BlockReport& block, std::size_t k, bool inComment, Told& told);
    void checkCode(const BlockReport& block, std::size_t k, const GWord& g, Told& told);
    void checkDropped(const BlockReport& block, std::size_t k);
    void checkPastNul(const BlockReport& block);
    void wordInComment(const BlockReport& block, const words::Word& word, const GWord* g);

    FindingSink& sink_;
    const LineSplit& lines_;
    words::CommentScanner comments_;  // carried into the next block of a split line
    long centreLine_ = 0;             // where I or J was last read
};

}  // namespace kvadrix::check
