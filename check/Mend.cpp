#include "Mend.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kvadrix::check {

namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr int kMachineIncremental = 2;
constexpr int kMachineThousandths = 3;

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isValueChar(char c) { return isDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.'; }
char lower(char c) { return char(c - 'A' + 'a'); }

// --- comments: text in parentheses, or from ';' to the end of the line

struct Span {
    std::size_t begin = 0, end = 0;
    bool closed = false;  // a parenthesis that is closed on the line
};

std::vector<Span> commentSpans(std::string_view text) {
    std::vector<Span> spans;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';') {
            spans.push_back({i, text.size(), false});
            break;
        }
        if (text[i] == '(') {
            std::size_t close = text.find(')', i);
            Span span{i, close == kNone ? text.size() : close + 1, close != kNone};
            spans.push_back(span);
            i = span.end - 1;
        }
    }
    return spans;
}

bool insideComment(const std::vector<Span>& spans, std::size_t at) {
    return std::any_of(spans.begin(), spans.end(), [at](const Span& s) { return at >= s.begin && at < s.end; });
}

// --- words as the machine finds them: the first occurrence of the letter

// The end of the leading number after the letter at `at` (blanks, sign,
// digits, point); at + 1 when there is none.
std::size_t numberEnd(std::string_view text, std::size_t at) {
    std::size_t p = at + 1;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    std::size_t digitsAt = p;
    while (p < text.size() && isDigit(text[p])) ++p;
    if (p < text.size() && text[p] == '.') ++p;
    while (p < text.size() && isDigit(text[p])) ++p;
    bool anyDigit = std::any_of(text.begin() + long(digitsAt), text.begin() + long(p), isDigit);
    return anyDigit ? p : at + 1;
}

// Where the machine finds the word of `letter`: its first occurrence.
std::size_t wordAt(std::string_view text, char letter) { return text.find(letter); }

// The number a word is written with, blanks before it left out.
std::string_view numberText(std::string_view text, std::size_t at) {
    std::size_t end = numberEnd(text, at);
    std::size_t begin = at + 1;
    while (begin < end && text[begin] == ' ') ++begin;
    return text.substr(begin, end - begin);
}

// Right after the last of the block's X, Y and Z words: where added words go.
std::size_t afterCoordinates(std::string_view text) {
    std::size_t after = kNone;
    for (char letter : {'X', 'Y', 'Z'}) {
        std::size_t at = wordAt(text, letter);
        if (at != kNone) after = after == kNone ? numberEnd(text, at) : std::max(after, numberEnd(text, at));
    }
    if (after != kNone) return after;
    std::vector<Span> spans = commentSpans(text);
    return spans.empty() ? text.size() : spans.front().begin;
}

// Gives the block's word for `letter` the number `value`, adding the word
// after the coordinates when the block has none.
void setWord(std::string& text, char letter, std::string_view value) {
    std::size_t at = wordAt(text, letter);
    if (at != kNone) {
        text.replace(at + 1, numberEnd(text, at) - at - 1, value);
        return;
    }
    std::string word = " ";
    word += letter;
    word += value;
    text.insert(afterCoordinates(text), word);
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

// Whether every byte above 127 in `text` belongs to a well-formed UTF-8
// sequence, so that a cut must not fall inside one; code page 866 text fails
// this and is cut byte by byte.
bool wellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (int k = 1; k < length; ++k)
            if (!continuationByte(text[i + k])) return false;
        i += length;
    }
    return true;
}

// The line with its comments cut from their end, last comment first, until
// it fits; nothing when the line does not fit even with empty comments.
std::optional<std::string> shortenComments(std::string text, std::size_t limit) {
    std::vector<Span> spans = commentSpans(text);
    std::size_t commentText = 0;
    for (const Span& s : spans) commentText += s.end - s.begin - 1 - (s.closed ? 1 : 0);
    if (text.size() <= limit || text.size() - commentText > limit) return text.size() <= limit ? std::optional(text) : std::nullopt;
    bool utf8 = wellFormedUtf8(text);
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

bool isMotionLetter(char c) { return std::string_view("GXYZIJF").find(c) != kNone; }

// Blank runs outside comments where a line may be cut without changing a
// word: the run is followed by neither a digit, a sign, a point nor the end,
// and lies outside the stretch from the first motion word to the end of the
// last, which must stay one block.
std::vector<Span> cutPoints(std::string_view text) {
    std::vector<Span> spans = commentSpans(text);
    std::size_t motionBegin = kNone, motionEnd = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isMotionLetter(text[i]) || insideComment(spans, i)) continue;
        motionBegin = std::min(motionBegin, i);
        motionEnd = numberEnd(text, i);
    }
    std::vector<Span> cuts;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != ' ' || text[i - 1] == ' ' || insideComment(spans, i)) continue;
        if (motionBegin != kNone && i > motionBegin && i < motionEnd) continue;
        std::size_t end = text.find_first_not_of(' ', i);
        if (end != kNone && !isValueChar(text[end])) cuts.push_back({i, end, false});
    }
    return cuts;
}

std::vector<std::string> splitBetweenWords(const std::string& text, std::size_t limit) {
    std::vector<Span> cuts = cutPoints(text);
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

constexpr double kQuarterTurn = std::numbers::pi / 2;
constexpr double kTurn = 4 * kQuarterTurn;

// The angle of a radius, 0 to a whole turn; a radius along an axis gets the
// axis' own angle exactly, so that it compares equal with it.
double radiusAngle(double dx, double dy) {
    if (dy == 0 && dx > 0) return 0;
    if (dx == 0 && dy > 0) return kQuarterTurn;
    if (dy == 0 && dx < 0) return 2 * kQuarterTurn;
    if (dx == 0 && dy < 0) return 3 * kQuarterTurn;
    double angle = std::atan2(dy, dx);
    return angle < 0 ? angle + kTurn : angle;
}

// How far along the direction of travel `to` lies from `from`, 0 to a turn.
double travel(double from, double to, bool clockwise) {
    double distance = clockwise ? from - to : to - from;
    return distance < 0 ? distance + kTurn : distance;
}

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

bool sameGridPoint(GridPoint a, GridPoint b) { return a.x == b.x && a.y == b.y; }
GridPoint gridOf(const Position& p) { return {toGrid(p.x), toGrid(p.y)}; }

// The centre words of an arc piece that starts at `from`.
std::string centreWords(const ArcBlock& arc, std::string_view block, Position from) {
    std::string words;
    for (char letter : {'I', 'J'}) {
        double centre = letter == 'I' ? arc.centreX : arc.centreY;
        double start = letter == 'I' ? from.x : from.y;
        std::size_t at = wordAt(block, letter);
        words += ' ';
        words += letter;
        if (arc.machineNumber == kMachineIncremental) {
            words += programNumber(centre - start, arc.machineNumber);
        } else if (at != kNone && !numberText(block, at).empty()) {
            words += numberText(block, at);  // the centre as the block writes it
        } else {
            words += programNumber(centre, arc.machineNumber);
        }
    }
    return words;
}

std::string coordinateText(std::string_view block, char letter, double value, int machineNumber) {
    std::size_t at = wordAt(block, letter);
    if (at != kNone && !numberText(block, at).empty()) return std::string(numberText(block, at));
    return programNumber(value, machineNumber);
}

}  // namespace

Program splitLines(std::string_view text) {
    Program program;
    long number = 0;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        Line line;
        line.origin = ++number;
        std::string_view body = text.substr(0, feed);
        if (feed != kNone) {
            bool crlf = !body.empty() && body.back() == '\r';
            line.end = crlf ? "\r\n" : "\n";
            if (crlf) body.remove_suffix(1);
            if (program.lineEnd.empty()) program.lineEnd = line.end;
        }
        line.text = body;
        program.lines.push_back(std::move(line));
        text.remove_prefix(feed == kNone ? text.size() : feed + 1);
    }
    // A file of lone CRs only is a DOS file that lost its LFs.
    if (program.lineEnd.empty()) program.lineEnd = "\r\n";
    return program;
}

std::string joinLines(const Program& program) {
    std::string text;
    for (const Line& line : program.lines) text += line.text + line.end;
    return text;
}

std::string programNumber(double value, int machineNumber) {
    return gridText(toGrid(value), machineNumber);
}

std::vector<std::string> splitAtCarriageReturns(const std::string& text) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (std::size_t cr = text.find('\r'); cr != kNone; cr = text.find('\r', start)) {
        texts.push_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    texts.push_back(text.substr(start));
    return texts;
}

void replaceLine(std::vector<Line>& lines, const Line& line, const std::vector<std::string>& texts,
                 const std::string& lineEnd) {
    for (std::size_t k = 0; k < texts.size(); ++k)
        lines.push_back({texts[k], k + 1 == texts.size() ? line.end : lineEnd, line.origin});
}

bool lowerCommentLetter(std::string& text, std::size_t at) {
    if (at >= text.size() || !isUpper(text[at]) || !insideComment(commentSpans(text), at)) return false;
    text[at] = lower(text[at]);
    return true;
}

std::vector<std::string> fitLine(const std::string& text, std::size_t limit) {
    if (std::optional<std::string> shortened = shortenComments(text, limit)) return {*shortened};
    return splitBetweenWords(text, limit);
}

bool insertLinearBeforePositioning(std::string& text) {
    std::vector<Span> spans = commentSpans(text);
    for (std::size_t at = text.find('G'); at != kNone; at = text.find('G', at + 1)) {
        if (insideComment(spans, at)) continue;
        std::string_view number = numberText(text, at);
        if (number.empty()) continue;
        int value = std::atoi(std::string(number).c_str());
        if (value == 0 || value == 90) {
            text.insert(at, "G1 ");
            return true;
        }
    }
    return false;
}

bool writeCentre(std::string& text, const ArcBlock& arc) {
    bool missingI = wordAt(text, 'I') == kNone || numberText(text, wordAt(text, 'I')).empty();
    bool missingJ = wordAt(text, 'J') == kNone || numberText(text, wordAt(text, 'J')).empty();
    if (!missingI && !missingJ) return false;
    std::string words = centreWords(arc, text, arc.start);
    std::size_t jAt = words.find(" J");
    std::string added = (missingI ? words.substr(0, jAt) : "") + (missingJ ? words.substr(jAt) : "");
    text.insert(afterCoordinates(text), added);
    return true;
}

std::vector<GridPoint> quadrantCrossings(const ArcBlock& arc) {
    double startX = arc.start.x - arc.centreX, startY = arc.start.y - arc.centreY;
    double radius = std::hypot(startX, startY);
    if (radius == 0) return {};
    double startAngle = radiusAngle(startX, startY);
    double endAngle = radiusAngle(arc.end.x - arc.centreX, arc.end.y - arc.centreY);
    bool wholeTurn = arc.end.x == arc.start.x && arc.end.y == arc.start.y;
    double sweep = wholeTurn ? kTurn : travel(startAngle, endAngle, arc.clockwise);

    std::vector<std::pair<double, int>> axes;  // (travel to it, axis number)
    for (int axis = 0; axis < 4; ++axis) {
        double along = travel(startAngle, axis * kQuarterTurn, arc.clockwise);
        if (along > 0 && along < sweep) axes.push_back({along, axis});
    }
    std::sort(axes.begin(), axes.end());

    std::vector<GridPoint> crossings;
    GridPoint previous = gridOf(arc.start);
    GridPoint end = gridOf(arc.end);
    for (const auto& [along, axis] : axes) {
        GridPoint point = crossingPoint(arc, radius, axis);
        if (sameGridPoint(point, previous) || sameGridPoint(point, end)) continue;
        crossings.push_back(point);
        previous = point;
    }
    return crossings;
}

std::vector<std::string> splitArc(const std::string& text, const ArcBlock& arc) {
    std::vector<GridPoint> crossings = quadrantCrossings(arc);
    if (crossings.empty()) return {text};
    int machine = arc.machineNumber;

    std::string first = text;
    writeCentre(first, arc);
    setWord(first, 'X', gridText(crossings.front().x, machine));
    setWord(first, 'Y', gridText(crossings.front().y, machine));
    std::vector<std::string> lines{first};

    std::string direction = arc.clockwise ? "G2" : "G3";
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        Position from{fromGrid(crossings[k].x), fromGrid(crossings[k].y), 0};
        bool last = k + 1 == crossings.size();
        std::string x = last ? coordinateText(text, 'X', arc.end.x, machine) : gridText(crossings[k + 1].x, machine);
        std::string y = last ? coordinateText(text, 'Y', arc.end.y, machine) : gridText(crossings[k + 1].y, machine);
        lines.push_back(direction + " X" + x + " Y" + y + centreWords(arc, text, from));
    }
    return lines;
}

}  // namespace kvadrix::check
