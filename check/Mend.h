// Mending a part program's text so that the machine's dialect converts it as
// meant: splitting arcs into quarter arcs, writing out a carried centre,
// keeping comments and line lengths from being read as words and blocks.
// Everything here works on the text of one line and on the geometry the
// conversion reported for its block; deciding which lines to mend is the
// caller's.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Conversion.h"

namespace kvadrix::check {

// How a line ends: "\n", "\r\n", or not at all (a last line without one).
enum class LineEnd : unsigned char { kNone, kLf, kCrLf };
std::string_view lineEndText(LineEnd end);

// One line of the part program: its text without the line end, how it
// ends, and the number of the original line it came from. The text lies in
// its program's storage.
struct Line {
    std::string_view text;
    LineEnd end = LineEnd::kNone;
    std::int32_t origin = 0;
};

// The texts of a program and of its copies: the original bytes in one
// piece, a long mended text in a piece of its own, short ones packed into
// pieces of a megabyte, so that a mended line costs no more than its bytes.
class TextStore {
public:
    // Keeps `text` as long as the store lives; its view there.
    std::string_view keep(std::string text);
    // Keeps `text` in a piece of its own: a program's bytes as read.
    std::string_view keepWhole(std::string text) { return pieces_.emplace_back(std::move(text)); }

private:
    std::deque<std::string> pieces_;
    std::string* packing_ = nullptr;  // the piece short texts go into while it has room
};

// A part program as lines. The texts are kept in storage that every copy of
// the program shares, so that a copy costs only its list of lines.
struct Program {
    std::vector<Line> lines;
    LineEnd lineEnd = LineEnd::kCrLf;  // the file's own line end, for lines that mending adds
    std::shared_ptr<TextStore> storage = std::make_shared<TextStore>();

    // Keeps `text` as long as any copy of the program lives; its view there.
    std::string_view keep(std::string text) { return storage->keep(std::move(text)); }
};

// Lines are cut at LF; a CR right before the LF belongs to the line end, any
// other CR stays in the text.
Program splitLines(std::string text);
std::string joinLines(const Program& program);

// A line's text as the conversion reads it as one block: with its line end
// (so that a letter at the end is read as it is there), ending at a NUL byte,
// past which the conversion reads nothing.
std::string asBlock(std::string_view text);

// A number the way the machine's part program writes it: at most three
// decimals without trailing zeros, or integer thousandths on machine 3.
// `value` is in output units.
std::string programNumber(double value, int machineNumber);

// --- mends of the text alone

// Puts `texts` in place of `line` at the end of `lines`: each a line of its
// own with the file's line end, the last one with the line end `line` had.
// The texts are kept in `program`'s storage, but for a text that is the
// line's own.
void replaceLine(Program& program, std::vector<Line>& lines, const Line& line, const std::vector<std::string>& texts);

// A lone CR runs two lines into one block: the line's text cut at every CR,
// each CR to become the file's line end.
std::vector<std::string> splitAtCarriageReturns(std::string_view text);

// Lower-cases the letter at `at` when it is a capital inside a comment: an
// address letter there that the conversion took as a word. Returns whether
// it did.
bool lowerCommentLetter(std::string& text, std::size_t at);

// Makes a line that is longer than one block fit: its comments are shortened
// from their end when the rest of the line fits, otherwise the line is split
// at blanks between words, with every motion word (G, X, Y, Z, I, J, F) kept
// in one block. `limit` is the most characters a line's text may have.
// Returns the texts of the lines that replace it; empty when it cannot be
// made to fit.
std::vector<std::string> fitLine(std::string_view text, std::size_t limit);

// Puts a G1 before the block's first G0 or G90, so that a move programmed as
// positioning is converted as a straight move. Returns whether it did.
bool insertLinearBeforePositioning(std::string& text);

// --- mends that need what the conversion made of the block

// An arc block as the conversion read it.
struct ArcBlock {
    Position start, end;
    double centreX = 0, centreY = 0;
    bool clockwise = false;
    int machineNumber = 1;
};

// Writes out the I and J words an arc block lacks, with the centre it was
// converted with (absolute on machines 1 and 3, from the start on machine 2).
// Returns whether anything was added.
bool writeCentre(std::string& text, const ArcBlock& arc);

// The points, in thousandths of an output unit, where the arc crosses from one
// quadrant of its circle into the next, in the order of travel: on the circle
// of the start radius, each rounded to the nearest point of the 0.001 grid
// whose distance from the centre is closest to that radius. A whole turn when
// the end equals the start. Points that would coincide with the start, the
// end or the point before are left out.
struct GridPoint {
    long long x = 0, y = 0;
};
std::vector<GridPoint> quadrantCrossings(const ArcBlock& arc);

// Splits an arc block into blocks that each stay inside one quadrant: the
// first keeps the block's other words and ends at the first crossing, the
// others carry only G2/G3, X, Y, I and J. Returns the texts of the lines;
// just the block's own text when the arc crosses no quadrant.
std::vector<std::string> splitArc(const std::string& text, const ArcBlock& arc);

// --- an arc whose end is not on its circle

// A centre that would put the arc's end on its circle: on the bisector of
// the chord, at the radius the start has or the one the end has, on the side
// of the chord where the block's own centre lies, so that the arc keeps its
// way round and about its sweep. `words` are the I and J words that give it
// on the arc's machine (absolute, from the start, or in thousandths).
struct ProposedCentre {
    double centreX = 0, centreY = 0;
    double radius = 0;
    bool startRadius = true;  // the start's radius (true) or the end's
    std::string words;        // "I12.5 J-3"
};

// Both centres, the start's radius first; none when the end is the start
// (a whole circle has every centre) and none for a radius shorter than half
// the chord. Centres that round to the same words are given once.
std::vector<ProposedCentre> proposedCentres(const ArcBlock& arc);

// For a finding that an arc's end is off its circle: both centres that would
// put it on, named in its text and offered as fixes of its line; the
// programmer chooses. Other findings are left as they are.
void proposeCentres(Finding& finding, int machineNumber);

// The block with its I and J words set to the arc's centre, written in where
// it has none. False when a word cannot be set without changing how another
// is read (a letter without a number, an I or J in a comment).
bool setCentre(std::string& text, const ArcBlock& arc);

}  // namespace kvadrix::check
