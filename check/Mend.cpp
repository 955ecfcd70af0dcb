#include "Mend.h"

#include "Encoding.h"
#include "Words.h"
#include "ArcAxes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kvadrix::check {

namespace {

using words::Comment;
using words::Word;
using words::insideComment;
using words::isUpper;

constexpr std::size_t kNone = std::string::npos;

using words::toLower;

constexpr char kX = letterChar(Letter::kX), kY = letterChar(Letter::kY), kZ = letterChar(Letter::kZ);
constexpr char kI = letterChar(Letter::kI), kJ = letterChar(Letter::kJ), kG = letterChar(Letter::kG);

Word wordOf(std::string_view text, char letter) { return words::findWord(asBlock(text), letter); }

// The number a word is written with, blanks before it left out; empty when
// the block has no such word or it holds no number.
std::string numberOf(std::string_view text, char letter) {
    std::string block = asBlock(text);
    return std::string(words::numberText(block, words::findWord(block, letter)));
}

// Whether words may be put in at `at` without changing how any word already
// there is read: outside comments and brackets, not right after a letter (a
// blank there would give a bare letter a value), and before every
// occurrence of the letters put in, so that theirs are the first.
bool safeInsertion(std::string_view text, std::size_t at, std::string_view letters) {
    if (at > text.size() || insideComment(words::comments(text), at) || words::insideBrackets(text, at)) return false;
    if (at > 0 && isUpper(text[at - 1])) return false;
    for (char letter : letters) {
        std::size_t found = text.find(letter);
        if (found != kNone && found < at) return false;
    }
    return true;
}

// Puts `added` (words such as "I5 J0") into the block, with a blank on each
// side: right after the last of its X, Y and Z words, else before its first
// comment, else at its end, wherever that is safe. False when nowhere is.
bool insertWords(std::string& text, std::string_view added) {
    std::string block = asBlock(text);
    std::string letters;
    for (char c : added)
        if (isUpper(c)) letters += c;
    std::vector<std::size_t> places;
    std::size_t afterCoordinates = kNone;
    for (char letter : {kX, kY, kZ}) {
        Word word = words::findWord(block, letter);
        if (word.hasNumber() && !insideComment(words::comments(text), word.letter))
            afterCoordinates = afterCoordinates == kNone ? word.numberEnd : std::max(afterCoordinates, word.numberEnd);
    }
    if (afterCoordinates != kNone) places.push_back(afterCoordinates);
    std::vector<Comment> spans = words::comments(text);
    if (!spans.empty()) places.push_back(spans.front().begin);
    places.push_back(text.size());
    for (std::size_t at : places) {
        if (!safeInsertion(text, at, letters)) continue;
        bool blankBefore = at > 0 && text[at - 1] != ' ';
        bool blankAfter = at < text.size() && text[at] != ' ';
        text.insert(at, (blankBefore ? " " : "") + std::string(added) + (blankAfter ? " " : ""));
        return true;
    }
    return false;
}

// Gives the block's word for `letter` the number `value`: in place of the
// number it has, or added when the block has no such word. False when the
// word is there without a number or in a comment (not the mender's to guess).
bool setWord(std::string& text, char letter, std::string_view value) {
    std::string block = asBlock(text);
    Word word = words::findWord(block, letter);
    if (!word.found()) return insertWords(text, std::string(1, letter) + std::string(value));
    if (!word.hasNumber() || insideComment(words::comments(text), word.letter)) return false;
    text.replace(word.numberBegin, word.numberEnd - word.numberBegin, value);
    return true;
}

// --- the number grid of the part program: thousandths of an output unit

long long toGrid(double value) { return std::llround(value * 1000.0); }
double fromGrid(long long thousandths) { return double(thousandths) / 1000.0; }

std::string gridText(long long thousandths, int machineNumber) {
    if (machineNumber == kMachineThousandths) return std::to_string(thousandths);
    std::string text = thousandths < 0 ? "-" : "";
    unsigned long long magnitude = thousandths < 0 ? 0ULL - (unsigned long long)thousandths : thousandths;
    text += std::to_string(magnitude / 1000);
    unsigned long long fraction = magnitude % 1000;
    if (fraction != 0) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

// --- comment shortening and line splitting

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The line with its comments cut from their end, last comment first, until
// it fits; nothing when the line does not fit even with empty comments.
std::optional<std::string> shortenComments(std::string text, std::size_t limit) {
    std::vector<Comment> spans = words::comments(text);
    std::size_t commentText = 0;
    for (const Comment& s : spans) commentText += s.end - s.begin - 1 - (s.closed ? 1 : 0);
    if (text.size() <= limit || text.size() - commentText > limit) return text.size() <= limit ? std::optional(text) : std::nullopt;
    bool utf8 = encoding::isUtf8(text);  // then a cut must not fall inside a character; code page 866 is cut anywhere
    std::size_t excess = text.size() - limit;
    for (auto s = spans.rbegin(); s != spans.rend() && excess > 0; ++s) {
        std::size_t innerBegin = s->begin + 1;
        std::size_t innerEnd = s->closed ? s->end - 1 : s->end;
        std::size_t cutAt = innerEnd - std::min(excess, innerEnd - innerBegin);
        while (utf8 && cutAt > innerBegin && continuationByte(text[cutAt])) --cutAt;
        text.erase(cutAt, innerEnd - cutAt);
        excess -= std::min(excess, innerEnd - cutAt);
    }
    return text;
}


// Blank runs outside comments where a line may be cut without changing a
// word: the run is followed by neither a digit, a sign, a point nor the end,
// and lies outside the stretch from the first motion word to the end of the
// last, which must stay one block.
struct Cut {
    std::size_t begin = 0, end = 0;
};

std::vector<Cut> cutPoints(std::string_view text) {
    std::vector<Comment> spans = words::comments(text);
    std::string block = asBlock(text);
    std::size_t motionBegin = kNone, motionEnd = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!words::isReadLetter(text[i]) || insideComment(spans, i)) continue;
        motionBegin = std::min(motionBegin, i);
        Word word = words::wordAt(block, i);
        motionEnd = word.hasNumber() ? word.numberEnd : i + 1;
    }
    std::vector<Cut> cuts;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != ' ' || text[i - 1] == ' ' || insideComment(spans, i)) continue;
        if (motionBegin != kNone && i > motionBegin && i < motionEnd) continue;
        std::size_t end = text.find_first_not_of(' ', i);
        if (end != kNone && !words::isValueChar(text[end])) cuts.push_back({i, end});
    }
    return cuts;
}

std::vector<std::string> splitBetweenWords(const std::string& text, std::size_t limit) {
    std::vector<Cut> cuts = cutPoints(text);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    auto next = cuts.begin();
    while (text.size() - start > limit && next != cuts.end()) {
        // The farthest cut that keeps the piece within the limit, else the nearest one.
        auto fits = next;
        while (fits != cuts.end() && fits->begin - start <= limit) ++fits;
        auto cut = fits != next ? fits - 1 : next;
        pieces.push_back(text.substr(start, cut->begin - start));
        start = cut->end;
        next = cut + 1;
    }
    pieces.push_back(text.substr(start));
    for (std::string& piece : pieces) {
        std::optional<std::string> shortened = shortenComments(piece, limit);
        if (!shortened) return {};
        piece = *shortened;
    }
    return pieces;
}

// --- quadrants

// The grid point nearest the crossing of axis `quadrant` whose distance from
// the centre is closest to the radius.
GridPoint crossingPoint(const ArcBlock& arc, double radius, int axis) {
    double x = arc.centreX + (axis == 0 ? radius : axis == 2 ? -radius : 0);
    double y = arc.centreY + (axis == 1 ? radius : axis == 3 ? -radius : 0);
    GridPoint best;
    double bestError = INFINITY;
    for (double gx : {std::floor(x * 1000), std::ceil(x * 1000)}) {
        for (double gy : {std::floor(y * 1000), std::ceil(y * 1000)}) {
            double error = std::fabs(std::hypot(gx / 1000 - arc.centreX, gy / 1000 - arc.centreY) - radius);
            if (error < bestError) {
                bestError = error;
                best = {(long long)gx, (long long)gy};
            }
        }
    }
    return best;
}

GridPoint gridOf(const Position& p) { return {toGrid(p.x), toGrid(p.y)}; }

// The centre words of an arc piece that starts at `from`.
std::string centreWords(const ArcBlock& arc, std::string_view block, Position from) {
    std::string words;
    for (char letter : {kI, kJ}) {
        double centre = letter == kI ? arc.centreX : arc.centreY;
        double start = letter == kI ? from.x : from.y;
        std::string written = numberOf(block, letter);
        words += ' ';
        words += letter;
        if (arc.machineNumber == kMachineIncremental) {
            words += programNumber(centre - start, arc.machineNumber);
        } else if (!written.empty()) {
            words += written;  // the centre as the block writes it
        } else {
            words += programNumber(centre, arc.machineNumber);
        }
    }
    return words;
}

std::string coordinateText(std::string_view block, char letter, double value, int machineNumber) {
    std::string written = numberOf(block, letter);
    return !written.empty() ? written : programNumber(value, machineNumber);
}

// The grid point's distance from another, in grid steps (thousandths).
double gridDistance(GridPoint a, GridPoint b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

}  // namespace

std::string asBlock(std::string_view text) { return std::string(text.substr(0, text.find('\0'))) + '\n'; }

std::string_view TextStore::keep(std::string text) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    if (text.size() > kPiece / 64) return keepWhole(std::move(text));
    if (packing_ == nullptr || packing_->size() + text.size() > packing_->capacity()) {
        packing_ = &pieces_.emplace_back();
        packing_->reserve(kPiece);  // never outgrown: the views into it stay valid
    }
    std::size_t at = packing_->size();
    packing_->append(text);
    return std::string_view(*packing_).substr(at);
}

std::string_view lineEndText(LineEnd end) {
    return end == LineEnd::kCrLf ? "\r\n" : end == LineEnd::kLf ? "\n" : "";
}

Program splitLines(std::string bytes) {
    Program program;
    std::string_view text = program.storage->keepWhole(std::move(bytes));
    program.lines.reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    std::int32_t number = 0;
    bool endSeen = false;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        Line line;
        line.origin = ++number;
        std::string_view body = text.substr(0, feed);
        if (feed != kNone) {
            bool crlf = !body.empty() && body.back() == '\r';
            line.end = crlf ? LineEnd::kCrLf : LineEnd::kLf;
            if (crlf) body.remove_suffix(1);
            if (!endSeen) program.lineEnd = line.end;
            endSeen = true;
        }
        line.text = body;
        program.lines.push_back(line);
        text.remove_prefix(feed == kNone ? text.size() : feed + 1);
    }
    // A file of lone CRs only is a DOS file that lost its LFs: the line end stays CR LF.
    return program;
}

std::string joinLines(const Program& program) {
    std::size_t size = 0;
    for (const Line& line : program.lines) size += line.text.size() + lineEndText(line.end).size();
    std::string text;
    text.reserve(size);
    for (const Line& line : program.lines) {
        text += line.text;
        text += lineEndText(line.end);
    }
    return text;
}

std::string programNumber(double value, int machineNumber) {
    return gridText(toGrid(value), machineNumber);
}

std::vector<std::string> splitAtCarriageReturns(std::string_view text) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (std::size_t cr = text.find('\r'); cr != kNone; cr = text.find('\r', start)) {
        texts.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    texts.emplace_back(text.substr(start));
    return texts;
}

void replaceLine(Program& program, std::vector<Line>& lines, const Line& line, const std::vector<std::string>& texts) {
    if (texts.size() == 1 && texts[0] == line.text) {
        lines.push_back(line);
        return;
    }
    for (std::size_t k = 0; k < texts.size(); ++k)
        lines.push_back({program.keep(texts[k]), k + 1 == texts.size() ? line.end : program.lineEnd, line.origin});
}

bool lowerCommentLetter(std::string& text, std::size_t at) {
    if (at >= text.size() || !isUpper(text[at]) || !insideComment(words::comments(text), at)) return false;
    text[at] = toLower(text[at]);
    return true;
}

std::vector<std::string> fitLine(std::string_view line, std::size_t limit) {
    std::string text(line);
    if (std::optional<std::string> shortened = shortenComments(text, limit)) return {*shortened};
    return splitBetweenWords(text, limit);
}

bool insertLinearBeforePositioning(std::string& text) {
    std::string block = asBlock(text);
    std::vector<Comment> spans = words::comments(text);
    for (std::size_t at = text.find(kG); at != kNone; at = text.find(kG, at + 1)) {
        Word word = words::wordAt(block, at);
        if (insideComment(spans, at) || !word.hasNumber()) continue;
        if (gCodeActingAs(words::integerNumber(block, word)).here != GEffect::kPositioning) continue;
        if (!safeInsertion(text, at, "")) return false;
        std::string linear = gWordText(kLinear) + " ";
        text.insert(at, at > 0 && text[at - 1] != ' ' ? " " + linear : linear);
        return true;
    }
    return false;
}

bool writeCentre(std::string& text, const ArcBlock& arc) {
    Word i = wordOf(text, kI), j = wordOf(text, kJ);
    if (i.valueMissing() || j.valueMissing()) return false;  // a letter there without its number: left to the programmer
    bool missingI = !i.read, missingJ = !j.read;
    if (!missingI && !missingJ) return false;
    std::string words = centreWords(arc, text, arc.start);
    std::size_t jAt = words.find(std::string(" ") + kJ);
    std::string added = (missingI ? words.substr(1, jAt - 1) : "") + (missingI && missingJ ? " " : "") +
                        (missingJ ? words.substr(jAt + 1) : "");
    return insertWords(text, added);
}

std::vector<GridPoint> quadrantCrossings(const ArcBlock& arc) {
    // Past this the thousandths of a point no longer fit the grid's integers.
    constexpr double kGridReach = 1e12;
    for (double value : {arc.start.x, arc.start.y, arc.end.x, arc.end.y, arc.centreX, arc.centreY})
        if (!(std::fabs(value) < kGridReach)) return {};
    double startX = arc.start.x - arc.centreX, startY = arc.start.y - arc.centreY;
    double radius = std::hypot(startX, startY);
    if (radius == 0 || !(radius < kGridReach)) return {};
    double startAngle = radiusAngle(startX, startY);

    double sweep = arcSweep(arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise);
    std::vector<AxisCrossing> axes = axesCrossed(arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise);

    // A crossing rounded to the grid must stay between the piece before it
    // and the end, in the direction of travel, and clear of both by more than
    // the rounding: an end on an axis (or a hair from one) is the arc's end,
    // not a place to split it. Otherwise a piece would run the wrong way round.
    constexpr double kClearance = 2;  // grid steps
    std::vector<GridPoint> crossings;
    GridPoint previous = gridOf(arc.start);
    GridPoint end = gridOf(arc.end);
    double previousAlong = 0;
    for (const auto& [along, axis] : axes) {
        GridPoint point = crossingPoint(arc, radius, int(axis));
        double pointAlong = travel(startAngle, radiusAngle(double(point.x) / 1000 - arc.centreX,
                                                            double(point.y) / 1000 - arc.centreY), arc.clockwise);
        if (gridDistance(point, previous) <= kClearance || gridDistance(point, end) <= kClearance) continue;
        if (pointAlong <= previousAlong || pointAlong >= sweep) continue;
        crossings.push_back(point);
        previous = point;
        previousAlong = pointAlong;
    }
    return crossings;
}

std::vector<std::string> splitArc(const std::string& text, const ArcBlock& arc) {
    std::vector<GridPoint> crossings = quadrantCrossings(arc);
    if (crossings.empty()) return {text};
    int machine = arc.machineNumber;

    std::string first = text;
    writeCentre(first, arc);
    if (!setWord(first, kX, gridText(crossings.front().x, machine)) ||
        !setWord(first, kY, gridText(crossings.front().y, machine))) {
        return {text};
    }
    std::vector<std::string> lines{first};

    std::string direction = gWordText(arc.clockwise ? kClockwise : kCounterClockwise);
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        Position from{fromGrid(crossings[k].x), fromGrid(crossings[k].y), 0};
        bool last = k + 1 == crossings.size();
        std::string x = last ? coordinateText(text, kX, arc.end.x, machine) : gridText(crossings[k + 1].x, machine);
        std::string y = last ? coordinateText(text, kY, arc.end.y, machine) : gridText(crossings[k + 1].y, machine);
        lines.push_back(direction + " " + wordText(Letter::kX, x) + " " + wordText(Letter::kY, y) + centreWords(arc, text, from));
    }
    return lines;
}

namespace {

// " I… J…" for a centre, as the machine takes it.
std::string centreText(const ArcBlock& arc) { return centreWords(arc, "", arc.start).substr(1); }

}  // namespace

std::vector<ProposedCentre> proposedCentres(const ArcBlock& arc) {
    double chordX = arc.end.x - arc.start.x, chordY = arc.end.y - arc.start.y;
    double halfChord = std::hypot(chordX, chordY) / 2;
    if (!(halfChord > 0) || !std::isfinite(halfChord)) return {};
    double midX = (arc.start.x + arc.end.x) / 2, midY = (arc.start.y + arc.end.y) / 2;
    // The unit normal of the chord, turned towards the block's own centre.
    double normalX = -chordY / (2 * halfChord), normalY = chordX / (2 * halfChord);
    if ((arc.centreX - midX) * normalX + (arc.centreY - midY) * normalY < 0) {
        normalX = -normalX;
        normalY = -normalY;
    }
    std::vector<ProposedCentre> proposals;
    for (bool fromStart : {true, false}) {
        const Position& on = fromStart ? arc.start : arc.end;
        double radius = std::hypot(on.x - arc.centreX, on.y - arc.centreY);
        if (!(radius >= halfChord) || !std::isfinite(radius)) continue;
        double along = std::sqrt(radius * radius - halfChord * halfChord);
        ArcBlock moved = arc;
        moved.centreX = midX + along * normalX;
        moved.centreY = midY + along * normalY;
        ProposedCentre proposal{moved.centreX, moved.centreY, radius, fromStart, centreText(moved)};
        if (!proposals.empty() && proposals.front().words == proposal.words) continue;
        proposals.push_back(std::move(proposal));
    }
    return proposals;
}

void proposeCentres(Finding& finding, int machineNumber) {
    // Only a line read whole as one block has its text in the finding.
    bool wholeLine = !finding.block.empty() && finding.block.back() == '\n' && finding.block.find('\r') == std::string::npos;
    if (finding.code != Code::kRadiusMismatch || !finding.arc || !wholeLine) return;
    const ArcCheck& arc = *finding.arc;
    ArcBlock block{arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise, machineNumber};
    std::string line = finding.block.substr(0, finding.block.size() - 1);
    std::string said;
    for (const ProposedCentre& proposal : proposedCentres(block)) {
        ArcBlock moved = block;
        moved.centreX = proposal.centreX;
        moved.centreY = proposal.centreY;
        std::string mended = line;
        if (!setCentre(mended, moved)) continue;
        std::string radius = programNumber(proposal.radius, 1);
        std::string description = proposal.words + " (радиус " + (proposal.startRadius ? "начала " : "конца ") + radius + ")";
        said += (said.empty() ? "" : " или ") + description;
        finding.fixes.push_back({"центр " + description, finding.line, std::move(mended)});
    }
    if (!said.empty()) finding.text += "; конец ляжет на окружность с центром " + said + ": какой задуман, решает программист";
}

bool setCentre(std::string& text, const ArcBlock& arc) {
    std::string words = centreText(arc);
    std::size_t jAt = words.find(std::string(" ") + kJ);
    std::string mended = text;
    if (!setWord(mended, kI, words.substr(1, jAt - 1)) || !setWord(mended, kJ, words.substr(jAt + 2))) return false;
    text = std::move(mended);
    return true;
}

}  // namespace kvadrix::check
