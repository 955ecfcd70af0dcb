// A block as the conversion reads it, before anything of it is applied: the
// words of the seven letters it knows, each with its value or the mark that
// its value is missing and where it stands in the block, and its G words as
// codes. The conversion reads every block into one of these and then applies
// it; observers get the same value, so nothing reads the text a second time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "GCodes.h"
#include "Words.h"

namespace kvadrix {

// The letters a block is read for, in the order they are read (words::kReadLetters).
enum class Letter : unsigned char { kX, kY, kZ, kI, kJ, kF, kG };
inline constexpr std::size_t kValueLetters = 6;  // X to F: the letters read once, for a value

constexpr char letterChar(Letter letter) { return words::kReadLetters[std::size_t(letter)]; }
static_assert(words::kReadLetters.size() == kValueLetters + 1 && letterChar(Letter::kG) == 'G');

// A word as a program writes it: the letter and its number ("X12.5", "G1").
inline std::string wordText(Letter letter, std::string_view number) { return letterChar(letter) + std::string(number); }
inline std::string gWordText(int number) { return wordText(Letter::kG, std::to_string(number)); }

// One of the X, Y, Z, I, J and F words: the first of its letter in the block.
struct LetterWord {
    words::Word span;  // offsets into the block; not found when the block has none or it was not read
    float value = 0;   // the number as read, before any scaling; 0 when missing

    bool present() const { return span.read; }              // read: it has a value text
    bool valueMissing() const { return span.valueMissing(); }  // read without a number: its value is 0
};

// A G word, in the order of the block.
struct GWord {
    words::Word span;  // offsets into the block
    int number = 0;    // the number it acts with: its own, or the previous G word's when it has none
    GCode written;     // the code as written, its decimal included (G91.1); its own number or 0 when none
    const GCodeRow* row = nullptr;  // what it does: the row of `number`

    bool ownNumber() const { return span.hasNumber(); }
    GEffect effect() const { return row->here; }
};

// The most G words a block holds: one a character.
inline constexpr std::size_t kMostGWords = 98;

struct ReadBlock {
    std::array<LetterWord, kValueLetters> letters;  // in the order of Letter
    // An X, Y or Z word held the coordinate sentinel: every word after it in
    // the reading order was left unread (the block is passed over).
    bool sentinel = false;
    std::size_t gCount = 0;
    std::array<GWord, kMostGWords> g;  // the first gCount of them

    const LetterWord& word(Letter letter) const { return letters[std::size_t(letter)]; }
    const LetterWord& x() const { return word(Letter::kX); }
    const LetterWord& y() const { return word(Letter::kY); }
    const LetterWord& z() const { return word(Letter::kZ); }
    const LetterWord& i() const { return word(Letter::kI); }
    const LetterWord& j() const { return word(Letter::kJ); }
    const LetterWord& f() const { return word(Letter::kF); }
    const GWord* gBegin() const { return g.data(); }
    const GWord* gEnd() const { return g.data() + gCount; }

    // The G word whose letter stands at `at`; null when none was read there.
    const GWord* gWordAt(std::size_t at) const {
        for (const GWord* w = gBegin(); w != gEnd(); ++w)
            if (w->span.letter == at) return w;
        return nullptr;
    }
    // The value word whose letter stands at `at`; null when none was read there.
    const LetterWord* valueWordAt(std::size_t at) const {
        for (const LetterWord& w : letters)
            if (w.present() && w.span.letter == at) return &w;
        return nullptr;
    }
    // Whether one of its G words does `effect`.
    bool anyG(GEffect effect) const {
        for (const GWord* w = gBegin(); w != gEnd(); ++w)
            if (w->effect() == effect) return true;
        return false;
    }
};

}  // namespace kvadrix
