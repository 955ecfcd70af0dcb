// Address words as the conversion reads them: a letter and the characters of
// its value, found by a plain byte scan of the block. There is no notion of
// word boundaries: the first occurrence of the letter wins, inside a comment
// or another word included. Both editions read words alike, so this is the
// one reader for the conversion and for every program that needs to know
// what a block's text will be read as (the checker, the mender).
//
// The first half works on a block buffer as the conversion holds it (the
// text terminated, a line end "\n"); the second on a block's text as offsets,
// for the conversion's reading of each word (its end, its number: the one
// number grammar) and for a companion that holds a line's text.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace kvadrix::words {

// Value texts are cut to their word buffer: X, Y, Z, I, J and F hold 19
// characters and a terminator, G 9 and a terminator.
inline constexpr int kWordCapacity = 20;
inline constexpr int kGWordCapacity = 10;

// Plain ASCII classes; bytes above 127 (Cyrillic in code page 866) are neither.
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char toUpper(char c) { return isLower(c) ? char(c - 'a' + 'A') : c; }
constexpr char toLower(char c) { return isUpper(c) ? char(c - 'A' + 'a') : c; }
constexpr int alphabetIndex(char upper) { return upper - 'A'; }  // 0 for A to 25 for Z
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline constexpr auto kValueChars = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("0123456789 +-.")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();
constexpr bool isValueChar(char c) { return kValueChars[static_cast<unsigned char>(c)]; }

// The letters the conversion reads, in the order it reads them.
inline constexpr std::string_view kReadLetters = "XYZIJFG";
constexpr bool isReadLetter(char c) { return kReadLetters.find(c) != std::string_view::npos; }

// A character the conversion reads as nothing, wherever it stands: no value
// character, no letter it reads, and none that makes a letter before it
// stand alone.
inline constexpr char kInertChar = 'x';
static_assert(!isValueChar(kInertChar) && !isReadLetter(kInertChar) && !isUpper(kInertChar) && kInertChar != '\n');

// G, X, Y and Z right before another capital or the line end count as
// present, with that one character as their (numberless) value.
constexpr bool standsAlone(const char* at) {
    char letter = *at;
    bool positional = letter == 'G' || letter == 'X' || letter == 'Y' || letter == 'Z';
    return positional && (isUpper(at[1]) || at[1] == '\n');
}

// Whether the word whose letter stands at `at` is read at all: it has a
// value text. The character after the letter must be readable.
constexpr bool hasValue(const char* at) { return isValueChar(at[1]) || standsAlone(at); }

// The value text of the word whose letter stands at `at`, as the conversion
// copies it into a word buffer of `capacity` characters: empty when the word
// is not read. A value text longer than the buffer is cut to it; the leading
// number, which is all that is ever read, survives whenever it fits.
constexpr std::string_view wordValue(const char* at, int capacity) {
    const char* value = at + 1;
    if (standsAlone(at)) return {value, 1};
    int count = 0;
    while (isValueChar(value[count])) ++count;
    if (count > capacity - 1) count = capacity - 1;
    return {value, std::size_t(count)};
}

// --- a block's text held as a string: offsets into it

inline constexpr std::size_t kNone = std::string_view::npos;

// One word of a block: where its letter stands, where the characters that
// belong to it end, and the number the conversion reads from it. `text` is
// the block as the conversion reads it: its line end, when it has one, "\n".
struct Word {
    std::size_t letter = kNone;   // offset of the letter; kNone when the block has none
    std::size_t end = kNone;      // one past the word's last character (just past the letter when it has no value characters)
    std::size_t numberBegin = kNone, numberEnd = kNone;  // the number read, sign included; kNone when none
    bool read = false;            // the conversion reads this word (it has a value text)

    bool found() const { return letter != kNone; }
    bool hasNumber() const { return numberBegin != kNone; }
    // Read, but its value text holds no number: the value stays what it was
    // (0 within a block for X, Y, Z, I, J and F).
    bool valueMissing() const { return read && !hasNumber(); }
};

// The digits of a word's number as the scan meets them, so that its value
// is had without reading the text again. A number holds at most 19 digits
// (the word buffer's), which fit.
struct NumberDigits {
    std::uint64_t digits = 0;  // every digit in order, the point left out
    int decimals = 0;          // how many of them follow the point
    bool negative = false;
};

namespace detail {

// Eight bytes of `text` from `at`, the first in the lowest byte (the byte
// order of every machine the programs run on); bytes past the text read as 0.
[[gnu::always_inline]] inline std::uint64_t eightBytes(std::string_view text, std::size_t at) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t bytes = 0;
    if (at + 8 <= text.size()) {
        std::memcpy(&bytes, text.data() + at, 8);
    } else if (text.size() >= 8) {
        std::memcpy(&bytes, text.data() + text.size() - 8, 8);
        std::size_t past = at + 8 - text.size();  // 1 to 8
        bytes = bytes >> 4 * past >> 4 * past;   // two shifts: a shift by 64 would be undefined
    } else if (at < text.size()) {
        std::memcpy(&bytes, text.data() + at, text.size() - at);
    }
    return bytes;
}

// How many of the eight bytes lead as digits. A byte is a digit when it
// differs from '0' only in its low four bits by 0 to 9; the top bit of
// (b & 0x7f) + 0x76, or of b, is set for every other one, with no carry
// between bytes.
[[gnu::always_inline]] inline int leadingDigits(std::uint64_t bytes) {
    std::uint64_t offsets = bytes ^ 0x3030303030303030u;
    std::uint64_t other = (((offsets & 0x7f7f7f7f7f7f7f7fu) + 0x7676767676767676u) | offsets) & 0x8080808080808080u;
    return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of the first `count` (1 to 8) digits of `bytes`: moved up so
// that zeros lead, then summed in pairs, fours and eights.
[[gnu::always_inline]] inline std::uint64_t digitsValue(std::uint64_t bytes, int count) {
    std::uint64_t v = (bytes & 0x0f0f0f0f0f0f0f0fu) << 8 * (8 - count);
    v = (v * 2561) >> 8 & 0x00ff00ff00ff00ffu;
    v = (v * 6553601) >> 16 & 0x0000ffff0000ffffu;
    return (v * 42949672960001u) >> 32;
}

inline constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits of [at, limit) from `at` on, eight at a time, into `digits`;
// how many there were.
[[gnu::always_inline]] inline int readDigits(std::string_view text, std::size_t& at, std::size_t limit, std::uint64_t& digits) {
    int total = 0;
    for (;;) {
        std::uint64_t bytes = eightBytes(text, at);
        int count = std::min<int>(leadingDigits(bytes), int(limit - at));
        if (count <= 0) return total;
        digits = digits * kPowersOfTen[count] + digitsValue(bytes, count);
        at += std::size_t(count);
        total += count;
        if (count < 8) return total;
    }
}

// The number from `at` as most words are typed: at most eight digits with
// at most one point among them (when `point` allows one), ending within
// `limit`. Its digits are gathered into one word without the point and
// made a number together, so the length of the number decides no branch.
// False for anything else, which readDigits reads.
[[gnu::always_inline]] inline bool readShortNumber(std::string_view text, std::size_t& at, std::size_t limit, bool point,
                                                   std::uint64_t& digits, int& count, int& decimals) {
    std::uint64_t whole = eightBytes(text, at);
    int wholeCount = leadingDigits(whole);
    if (wholeCount == 8) return false;
    bool hasPoint = point && (whole >> 8 * wholeCount & 0xff) == '.';
    std::uint64_t fraction = hasPoint ? eightBytes(text, at + std::size_t(wholeCount) + 1) : 0;
    int fractionCount = hasPoint ? leadingDigits(fraction) : 0;
    std::size_t end = at + std::size_t(wholeCount + fractionCount) + (hasPoint ? 1 : 0);
    if (wholeCount + fractionCount > 8 || fractionCount == 8 || end > limit) return false;
    count = wholeCount + fractionCount;
    decimals = fractionCount;
    if (count > 0) {
        auto firstBytes = [](int n) { return (std::uint64_t(1) << 8 * n) - 1; };  // n < 8
        digits = digitsValue((whole & firstBytes(wholeCount)) | (fraction & firstBytes(fractionCount)) << 8 * wholeCount, count);
    }
    at = end;
    return true;
}

// The word whose letter stands at `text[at]`, a value character after it.
[[gnu::always_inline]] inline Word valueWord(std::string_view text, std::size_t at, NumberDigits& number) {
    const std::size_t size = text.size();
    const char* bytes = text.data();  // read by offset without a bounds check: every offset is tested below
    Word word;
    word.letter = at;
    word.read = true;
    const bool gWord = bytes[at] == 'G';
    const std::size_t limit = std::min(size, at + std::size_t(gWord ? kGWordCapacity : kWordCapacity));
    std::size_t i = at + 1;
    while (i < limit && bytes[i] == ' ') ++i;
    const std::size_t signAt = i;
    // No branch on the sign: it would be mispredicted as often as signs change.
    const char signChar = i < limit ? bytes[i] : '\0';
    const bool negative = signChar == '-';
    i += std::size_t(negative | (signChar == '+'));
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    if (!readShortNumber(text, i, limit, !gWord, digits, count, decimals)) {
        count = readDigits(text, i, limit, digits);
        if (!gWord && i < limit && bytes[i] == '.') {
            ++i;
            decimals = readDigits(text, i, limit, digits);
            count += decimals;
        }
    }
    if (count > 0) {
        word.numberBegin = signAt;
        word.numberEnd = i;
        number = NumberDigits{digits, decimals, negative};
    }
    std::size_t end = i;
    while (end < size && isValueChar(bytes[end])) ++end;
    word.end = end;
    return word;
}

}  // namespace detail

// The word whose letter stands at `text[at]`, and the digits of its number
// (all zero when it has none). This is the one grammar of a word: its value
// characters, cut to the word buffer, then blanks, an optional sign, digits
// with one point for coordinates, digits alone for G. Every character the
// number takes is a value character, so the number is read within the
// buffer's reach and stops by itself where the value characters do.
[[gnu::always_inline]] inline Word wordAt(std::string_view text, std::size_t at, NumberDigits& number) {
    number = NumberDigits{};
    const std::size_t size = text.size();
    if (at >= size) return Word{};
    if (at + 1 < size && isValueChar(text.data()[at + 1])) return detail::valueWord(text, at, number);
    Word word;
    word.letter = at;
    word.end = at + 1;
    // G, X, Y and Z right before a capital or the line end are read with that
    // one character as their value, which holds no number.
    const char letter = text.data()[at];
    const char next = at + 1 < size ? text.data()[at + 1] : '\0';
    const bool positional = letter == 'G' || letter == 'X' || letter == 'Y' || letter == 'Z';
    word.read = positional && (isUpper(next) || next == '\n');
    return word;
}

// The word whose letter stands at `text[at]`.
inline Word wordAt(std::string_view text, std::size_t at) {
    NumberDigits ignored;
    return wordAt(text, at, ignored);
}

// The word the conversion reads for `letter`: its first occurrence.
Word findWord(std::string_view text, char letter);

// The number of a word as it is written (the sign and digits, blanks before
// it left out); empty when it has none.
std::string_view numberText(std::string_view text, const Word& word);

// The number of a G word as the conversion takes it (its leading integer);
// `fallback` when it has none.
int integerNumber(std::string_view text, const Word& word, int fallback = 0);

// --- comments

// What part programs mark as comments: from '(' to the next ')', and from
// ';' to the line end. The conversion knows no comments (it reads words in
// them as anywhere else); the checker and the mender tell them apart.
class CommentScanner {
public:
    // Whether `c`, the next character of the text, belongs to a comment. A
    // line end ends every comment and belongs to none.
    bool inComment(char c) {
        if (c == '\n' || c == '\r') {
            inParen_ = inSemicolon_ = false;
            return false;
        }
        if (inSemicolon_) return true;
        if (inParen_) {
            if (c == ')') inParen_ = false;
            return true;
        }
        inParen_ = c == '(';
        inSemicolon_ = c == ';';
        return inParen_ || inSemicolon_;
    }
    void reset() { inParen_ = inSemicolon_ = false; }

private:
    bool inParen_ = false, inSemicolon_ = false;
};

// The comments of one line: [begin, end) offsets, in order; `closed` for a
// parenthesis closed on the line (its ')' is the comment's last character).
struct Comment {
    std::size_t begin = 0, end = 0;
    bool closed = false;
};
std::vector<Comment> comments(std::string_view text);
bool insideComment(const std::vector<Comment>& spans, std::size_t at);

// --- what the conversion does not read

// Expressions in brackets, [...], outside comments: their letters are
// operators (EQ, AND), not words. A ']' without its '[' closes nothing.
class BracketScanner {
public:
    // Takes the next character outside comments.
    void see(char c) {
        if (c == '[') ++depth_;
        if (c == ']' && depth_ > 0) --depth_;
    }
    bool inside() const { return depth_ > 0; }

private:
    int depth_ = 0;
};

// Whether `text[at]` lies inside brackets.
bool insideBrackets(std::string_view text, std::size_t at);

// Letters and signs that other controllers read and this conversion does
// not, with what these machines do instead (Russian, UTF-8).
// What a mark gives a program elsewhere that these machines have no means
// for at all: another axis, a parameter, a subprogram.
enum class Lacking : unsigned char { kNothing, kAxis, kParameter, kSubprogram };

struct UnreadMark {
    char mark;
    const char* instead;
    Lacking lacking = Lacking::kNothing;
};
inline constexpr UnreadMark kUnreadMarks[] = {
    {'K', "центр дуги задают только I и J, дуги всегда в плоскости XY"},
    {'R', "радиус дуги задают только I и J"},
    {'A', "ход по этой оси не выводится", Lacking::kAxis},
    {'B', "ход по этой оси не выводится", Lacking::kAxis},
    {'C', "ход по этой оси не выводится", Lacking::kAxis},
    {'U', "ход по этой оси не выводится", Lacking::kAxis},
    {'V', "ход по этой оси не выводится", Lacking::kAxis},
    {'W', "ход по этой оси не выводится", Lacking::kAxis},
    {'P', "параметры пауз, циклов и подпрограмм не учитываются"},
    {'Q', "параметры пауз, циклов и подпрограмм не учитываются"},
    {'O', "подпрограммы, условия и циклы не выполняются: блоки читаются подряд, как записаны", Lacking::kSubprogram},
    {'#', "числа берутся только как записаны после буквы", Lacking::kParameter},  // a parameter
    {'[', "буква перед ним не получает его значения"},                            // an expression
};
inline constexpr char kParameterMark = '#';
inline constexpr char kExpressionMark = '[';
inline constexpr char kRadiusLetter = 'R';
inline constexpr char kTurnsLetter = 'P';       // on an arc block elsewhere: its number of turns
inline constexpr char kMiscLetter = 'M';        // M words are not read; M98 calls a subprogram, M99 ends one
inline constexpr int kSubprogramCall = 98, kSubprogramEnd = 99;

// The row of `c`; null for a character the conversion reads or that no controller does.
constexpr const UnreadMark* findUnread(char c) {
    for (const UnreadMark& row : kUnreadMarks)
        if (row.mark == c) return &row;
    return nullptr;
}

}  // namespace kvadrix::words
