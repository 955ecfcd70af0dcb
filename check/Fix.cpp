#include "Fix.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "LineMap.h"
#include "Platform.h"
#include "Proof.h"
#include "Words.h"

namespace kvadrix::check {

namespace {

std::size_t lineLimit(const Line& line) { return std::size_t(kBlockTextLimit) - (line.end == LineEnd::kNone ? 0 : 1); }

// Whether each of the texts that are to take a line's place is one block:
// words put in must not push a line's end into a block of its own.
bool eachOneBlock(const std::vector<std::string>& texts, const Line& line) {
    return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.size() <= lineLimit(line); });
}

// Each mend of `kind`, in the order mends are made and told: its code's row.
template <typename Visit>
void forEachMendRow(unsigned kind, Visit&& visit) {
    for (unsigned mend = 1; mend <= kind; mend <<= 1)
        if (kind & mend) visit(mendRow(MendKind(mend)));
}

// Why a line is not the mender's to change at all: its intent is not plain
// from its text. Empty when it may be mended.
std::string ambiguity(std::string_view text) {
    std::string block = asBlock(text);
    std::vector<words::Comment> spans = words::comments(block);
    std::vector<bool> seen(256, false);  // bytes met before `at`, so a long line is read once
    for (std::size_t at = 0; at + 1 < block.size(); ++at) {
        char c = block[at];
        bool firstOfItsByte = !seen[static_cast<unsigned char>(c)];
        seen[static_cast<unsigned char>(c)] = true;
        if (words::insideComment(spans, at)) continue;
        if (words::findUnread(c) != nullptr)
            return std::string("в блоке есть ") + c + ", которого перевод не читает";
        bool firstOfItsLetter = c == letterChar(Letter::kG) || firstOfItsByte;
        if (words::isReadLetter(c) && firstOfItsLetter && words::wordAt(block, at).valueMissing())
            return std::string("в блоке буква ") + c + " без числа, перевод читает ее как 0";
    }
    return {};
}

// Whether an arc block names its own end and centre: only then is a whole
// circle of it what the program means.
bool namesItsCircle(std::string_view text) {
    std::string block = asBlock(text);
    auto own = [&](char letter) { return words::findWord(block, letter).hasNumber(); };
    return (own(letterChar(Letter::kX)) || own(letterChar(Letter::kY))) &&
           (own(letterChar(Letter::kI)) || own(letterChar(Letter::kJ)));
}

const std::string kOutOfConversions = "на проверку правки не хватило переводов копии (на файл их не больше " +
                                      std::to_string(kMostConversions) +
                                      "): строка оставлена такой, какой ее подтвердил последний перевод";

// ---- a check as mending reads it

// Of a finding, what mending reads: where it is and the column of a word in
// a comment; an arc's figures are kept beside the marks, by line.
struct Mark {
    std::int32_t line = 0;
    // Bit-fields of one size, so that Windows' layout packs them as well.
    Code code : 8 = Code::kArcDeviation;  // every code fits a byte
    std::uint32_t column : 8 = 0;         // a block is shorter than 256 characters
    static_assert(sizeof(Code) == sizeof(std::uint32_t));
};
static_assert(kBlockTextLimit < 256 && std::size(kCodes) < 256);
static_assert(sizeof(Mark) == 8, "a program whose every line has findings holds a few marks a line");

// The findings that come with the arc as the machine read it.
bool withArcFigures(Code code) {
    return code == Code::kArcDeviation || code == Code::kArcRefused || code == Code::kCentreCarried;
}

// In the plane: mending an arc takes no Z.
struct ArcFigures {
    double startX = 0, startY = 0, endX = 0, endY = 0, centreX = 0, centreY = 0;
    bool clockwise = false;
    bool refused = false;  // a whole circle the conversion wrote nothing of

    bool operator==(const ArcFigures&) const = default;
};

// The arc of a line the mender may split or give its centre: a line whose
// figures it reads is one block.
struct LineArc {
    std::int32_t line = 0;
    ArcFigures figures;
};

// The marks of one line, of marks in line order.
std::span<const Mark> marksOn(const std::vector<Mark>& marks, long line) {
    auto [first, last] = std::equal_range(marks.begin(), marks.end(), Mark{std::int32_t(line), Code::kArcDeviation, 0},
                                          [](const Mark& a, const Mark& b) { return a.line < b.line; });
    return {first, last};
}

// The findings that mending acts on or is judged by.
bool readByMending(Code code) {
    return mendable(code) || aboutTheText(code) || code == Code::kRadiusMismatch || code == Code::kOutOfReach;
}

// The findings of one check of a program: marks of those that mending
// reads, in line order, and every finding in full as long as they are few,
// for the report. So a program whose every line has a finding is held at a
// few bytes a line.
struct Checked {
    std::vector<Mark> marks;
    std::vector<LineArc> arcs;  // in line order, one a line
    std::vector<std::int32_t> unmeasured;  // lines with an arc whose path was not measured, in order
    std::vector<Finding> full;
    bool complete = true;  // `full` holds every finding
    std::size_t fullBytes = 0;

    static constexpr std::size_t kMostFullBytes = std::size_t(8) << 20;

    void take(const Finding& f) {
        if (complete) {
            fullBytes += sizeof f + f.text.size() + f.block.size();
            complete = fullBytes <= kMostFullBytes;
            if (complete) {
                full.push_back(f);
            } else {
                std::vector<Finding>().swap(full);
            }
        }
        if (!readByMending(f.code)) return;
        if (f.code == Code::kRadiusMismatch || f.code == Code::kOutOfReach) forgetArc(f.line);
        if (f.arc && withArcFigures(f.code) && (arcs.empty() || arcs.back().line != f.line)) {
            const ArcCheck& arc = *f.arc;
            arcs.push_back({std::int32_t(f.line), {arc.start.x, arc.start.y, arc.end.x, arc.end.y, arc.centreX, arc.centreY,
                                                   arc.clockwise, arc.refused}});
        }
        marks.push_back(Mark{std::int32_t(f.line), f.code, std::uint8_t(f.column)});
    }

    // An arc whose radii differ or that lies out of reach is not mended:
    // its figures, taken with the block's first findings, are let go.
    void forgetArc(long line) {
        if (!arcs.empty() && arcs.back().line == line) arcs.pop_back();
    }

    const ArcFigures* arcOn(long line) const {
        auto found = std::lower_bound(arcs.begin(), arcs.end(), line, [](const LineArc& a, long l) { return a.line < l; });
        return found != arcs.end() && found->line == line ? &found->figures : nullptr;
    }

    bool has(long line, Code code) const {
        for (const Mark& m : marksOn(marks, line))
            if (m.code == code) return true;
        return false;
    }
    bool unmeasuredOn(long line) const { return std::binary_search(unmeasured.begin(), unmeasured.end(), std::int32_t(line)); }
};

// ---- the findings of one round

// The findings of the lines the mender may change in a round, by line.
struct Open {
    const Checked& checked;
    std::vector<bool> closed;  // by line of the copy: left as it is

    std::span<const Mark> ofLine(long line) const {
        bool open = line < 0 || std::size_t(line) >= closed.size() || !closed[std::size_t(line)];
        return open ? marksOn(checked.marks, line) : std::span<const Mark>();
    }
    const Mark* find(long line, Code code) const {
        for (const Mark& m : ofLine(line))
            if (m.code == code) return &m;
        return nullptr;
    }
    const ArcFigures* arcOf(const Mark* mark) const {
        return mark != nullptr && withArcFigures(mark->code) ? checked.arcOn(mark->line) : nullptr;
    }
    // An arc the check gave too few points to measure: whether its path strays
    // is not known, and is taken as if it did.
    bool unmeasured(long line) const { return !ofLine(line).empty() && checked.unmeasuredOn(line); }
    // A line read as several blocks, or one block made of several lines: its
    // findings' columns and geometry do not belong to the line as it stands.
    bool notOneBlock(long line) const { return find(line, Code::kLoneCr) != nullptr || find(line, Code::kLineSplit) != nullptr; }
};

// The mends not made, each at its line and code; the first reason given
// for a line and code is the one kept.
void settle(std::vector<MendNote>& notes) {
    auto before = [](const MendNote& a, const MendNote& b) { return a.line != b.line ? a.line < b.line : a.code < b.code; };
    std::stable_sort(notes.begin(), notes.end(), before);
    auto same = [](const MendNote& a, const MendNote& b) { return a.line == b.line && a.code == b.code; };
    notes.erase(std::unique(notes.begin(), notes.end(), same), notes.end());
}

// ---- one attempt at a stage

// The copy a stage's attempt mends: the stage's program until a line
// changes, its own lines from then on. Lines, mends and refusals are told at
// the lines of the stage's program.
class Attempt {
public:
    Attempt(const Program& base, std::set<std::string>& reasons) : base_(base), reasons_(reasons) {}

    const Program& copy() const { return copied_ ? copy_ : base_; }
    Program& ownCopy() {
        if (!copied_) copy_ = base_;
        copied_ = true;
        return copy_;
    }
    void replaceLines(std::vector<Line> lines) {
        if (!copied_) copy_ = Program{{}, base_.lineEnd, base_.storage};
        copied_ = true;
        copy_.lines = std::move(lines);
    }
    Program takeCopy() { return copied_ ? std::move(copy_) : base_; }

    // Notes for the findings of a line that will not be mended. An arc the
    // check left unmeasured may stray: it is refused as one whose finding
    // says so, as a check with all its points might.
    void refuse(std::span<const Mark> marks, bool unmeasured, long origin, std::string_view why) {
        std::string_view kept = *reasons_.emplace(why).first;
        for (const Mark& m : marks)
            if (mendable(m.code)) refusals.push_back({origin, m.code, kept});
        if (unmeasured) refusals.push_back({origin, Code::kArcDeviation, kept});
    }

    MendKinds kinds;                  // by line of the stage's program
    std::vector<MendNote> refusals;   // mends not made, and why

private:
    const Program& base_;
    Program copy_;
    bool copied_ = false;
    std::set<std::string>& reasons_;
};

// Every line of the copy replaced by the texts `mend` gives it (the line
// and its number from 1; one text or several lines); true when any changed.
template <typename Mend>
bool rewriteLines(Attempt& attempt, Mend&& mend) {
    const Program& program = attempt.copy();
    std::vector<Line> lines;  // made from the first line that changes on
    Program target{{}, program.lineEnd, program.storage};
    bool changed = false;
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        const Line& line = program.lines[i];
        std::vector<std::string> texts = mend(line, long(i) + 1);
        if (!changed && texts.size() == 1 && texts[0] == line.text) continue;
        if (!changed) {
            // Room for a few lines split besides: growing would hold the lines twice over.
            lines.reserve(program.lines.size() + program.lines.size() / 16 + 16);
            lines.assign(program.lines.begin(), program.lines.begin() + long(i));
            changed = true;
        }
        replaceLine(target, lines, line, texts);
    }
    if (changed) attempt.replaceLines(std::move(lines));
    return changed;
}

// What a round did: nothing, mends that leave the copy read as before (a G1
// put once more before a G0 that has one), or mends that change it.
enum class Round { kNothingMended, kMendedAlike, kMended };

// Lone CRs, long lines and words in comments: mends of the text that change
// which blocks there are and which words they hold, so nothing else is
// mended in the same round.
bool mendBlocks(Attempt& attempt, const Open& open) {
    return rewriteLines(attempt, [&](const Line& line, long number) {
        std::vector<std::string> texts{std::string(line.text)};
        unsigned kind = 0;
        if (open.find(number, Code::kLoneCr) != nullptr) {
            texts = splitAtCarriageReturns(line.text);
            kind |= kCarriageReturnEnd;
        } else if (open.find(number, Code::kLineSplit) != nullptr) {
            std::vector<std::string> fitted = fitLine(line.text, lineLimit(line));
            if (!fitted.empty() && fitted != texts) {
                texts = fitted;
                kind |= kLineFitted;
            }
        } else {
            for (const Mark& m : open.ofLine(number))
                if (m.code == Code::kWordInComment && m.column > 0 && lowerCommentLetter(texts[0], std::size_t(m.column - 1)))
                    kind |= kCommentLetter;
        }
        attempt.kinds.add(line.origin, kind);
        return texts;
    });
}

// G0 and G90 converted as arcs: once straight, the blocks after them may be
// converted otherwise too, so arcs wait for the next round. A line given its
// G1 in an earlier round that is still converted as an arc (a G3 after its
// G0) gets another before the same G0, which reads as the first did.
Round mendPositioning(Attempt& attempt, const Open& open) {
    Round done = Round::kNothingMended;
    for (std::size_t i = 0; i < attempt.copy().lines.size(); ++i) {
        long number = long(i) + 1;
        if (open.find(number, Code::kPositioningArc) == nullptr || open.notOneBlock(number)) continue;
        const Line& line = attempt.copy().lines[i];
        std::string text(line.text);
        if (!insertLinearBeforePositioning(text)) continue;
        if (!eachOneBlock({text}, line)) {
            attempt.refuse(open.ofLine(number), open.unmeasured(number), line.origin, kTooLong);
            continue;
        }
        bool again = (attempt.kinds.of(line.origin) & kLinearMode) != 0;
        Program& copy = attempt.ownCopy();
        copy.lines[i].text = copy.keep(std::move(text));
        attempt.kinds.add(copy.lines[i].origin, kLinearMode);
        if (!again || done == Round::kNothingMended) done = again ? Round::kMendedAlike : Round::kMended;
    }
    return done;
}

ArcBlock arcBlock(const ArcFigures& arc, int machineNumber) {
    return {{arc.startX, arc.startY, 0}, {arc.endX, arc.endY, 0}, arc.centreX, arc.centreY, arc.clockwise, machineNumber};
}

// Arcs split into quarters and carried centres written out, all from the
// same check: neither moves where any block starts or ends.
bool mendArcs(Attempt& attempt, const Open& open, int machineNumber) {
    return rewriteLines(attempt, [&](const Line& line, long number) {
        std::vector<std::string> texts{std::string(line.text)};
        // A refused circle strays from its programmed path the most of all.
        const Mark* deviation = open.find(number, Code::kArcDeviation);
        if (deviation == nullptr) deviation = open.find(number, Code::kArcRefused);
        const Mark* carried = open.find(number, Code::kCentreCarried);
        if (open.notOneBlock(number)) return texts;
        std::span<const Mark> marks = open.ofLine(number);
        bool unmeasured = open.unmeasured(number);
        auto refuseArc = [&](std::string_view why) { attempt.refuse(marks, unmeasured, line.origin, why); };
        bool arcFinding = deviation != nullptr || carried != nullptr || unmeasured;
        if (arcFinding && open.find(number, Code::kRadiusMismatch) != nullptr) {
            refuseArc("радиусы дуги в начале и в конце различаются: какой задуман, не ясно");
            return texts;
        }
        // Beyond the machine's reach the arc is no path to cut, and its pieces
        // would cost every check of the copy millions of points.
        if (arcFinding && open.find(number, Code::kOutOfReach) != nullptr) {
            refuseArc("дуга вне досягаемости станка (больше " + std::to_string(long(kReachLimit)) + "): правка была бы догадкой");
            return texts;
        }
        // A whole circle from a block that does not name it is no circle to
        // write out, nor to name by writing its centre.
        const ArcFigures* either = open.arcOf(deviation != nullptr ? deviation : carried);
        if (either != nullptr && either->refused && !namesItsCircle(line.text)) {
            refuseArc("блок дуги без своих X или Y и I или J: окружность из него не выписывается");
            return texts;
        }
        std::vector<std::string> mended = texts;
        unsigned kind = 0;
        if (const ArcFigures* arc = open.arcOf(deviation)) {
            mended = splitArc(texts[0], arcBlock(*arc, machineNumber));
            if (mended.size() > 1) kind = kSplitArc | (carried != nullptr ? unsigned(kCentreWritten) : 0u);
        } else if (const ArcFigures* centre = open.arcOf(carried)) {
            if (writeCentre(mended[0], arcBlock(*centre, machineNumber))) kind = kCentreWritten;
        }
        if (kind == 0) return texts;
        if (!eachOneBlock(mended, line)) {
            refuseArc(kTooLong);
            return texts;
        }
        attempt.kinds.add(line.origin, kind);
        return mended;
    });
}

// The findings of the lines the mender may change: a line whose intent is
// not plain from its text is left as it is, whatever it holds, and so is a
// line whose mend failed its proof in an earlier attempt. Judged on each
// line as it stands, so that a line is judged alike in every round and when
// its copy is mended again.
Open openFindings(Attempt& attempt, const Checked& checked, const MendKinds& keptAsWritten) {
    const std::vector<Line>& lines = attempt.copy().lines;
    Open open{checked, std::vector<bool>(lines.size() + 1, false)};
    for (auto mark = checked.marks.begin(); mark != checked.marks.end();) {
        long number = mark->line;
        auto next = std::find_if(mark, checked.marks.end(), [&](const Mark& m) { return m.line != number; });
        if (number >= 1 && std::size_t(number) <= lines.size()) {
            const Line& line = lines[std::size_t(number - 1)];
            std::string why = keptAsWritten.of(line.origin) != 0 ? "" : ambiguity(line.text);
            open.closed[std::size_t(number)] = keptAsWritten.of(line.origin) != 0 || !why.empty();
            if (!why.empty()) attempt.refuse({mark, next}, checked.unmeasuredOn(number), line.origin, why);
        }
        mark = next;
    }
    return open;
}

// The two stages of a fix: first the text (which blocks there are and which
// words they hold), then the moves, on the text as the first stage left it,
// taken for the program as written. So a line is mended alike whether its
// text was mended in the same run or in an earlier one.
enum class Stage { kText, kMoves };

Round mendRound(Attempt& attempt, const Checked& checked, const MendKinds& keptAsWritten, int machineNumber,
                Stage stage) {
    Open open = openFindings(attempt, checked, keptAsWritten);
    Round done = Round::kNothingMended;
    if (stage == Stage::kText) {
        done = mendBlocks(attempt, open) ? Round::kMended : Round::kNothingMended;
    } else {
        done = mendPositioning(attempt, open);
        if (done == Round::kNothingMended && mendArcs(attempt, open, machineNumber)) done = Round::kMended;
    }
    settle(attempt.refusals);
    return done;
}

// Mends that did not do what they claim: their finding is still there in
// the copy, or the line's text has a finding it did not have (a line made
// longer than a block by the words put in, say). When the rounds were cut
// off before they mended all they could, a finding still there is left to
// the next pass, which goes on from this copy.
std::set<long> unfinishedMends(const Attempt& attempt, const Checked& findings, const Checked& before, bool roundsCut) {
    LineMap lines(attempt.copy());
    std::set<long> unfinished;
    for (const Mark& m : findings.marks) {
        long origin = lines(m.line);
        unsigned kind = attempt.kinds.of(origin);
        if (kind == 0) continue;
        bool claimed = !roundsCut && (kind & codeRow(m.code).mend) != 0;
        if (claimed || (aboutTheText(m.code) && !before.has(origin, m.code))) unfinished.insert(origin);
    }
    return unfinished;
}

// ---- the fix

// What one stage made: the copy, its mends and refusals at the lines of the
// stage's program, and the copy's findings.
struct StageResult {
    Program copy;
    MendKinds kinds;
    std::vector<MendNote> refusals;
    Checked findings;
    bool cutShort = false;  // the conversions ran out before the stage was done
};

// The fix as one fixed point. Its copy is mended in stages, the text and
// then the moves, each on the copy the stage before left as if that were
// the program as written, until a whole pass of both mends nothing. A stage
// goes in rounds: each mends what the findings of the copy allow and checks
// the copy again, until a round mends nothing; then its mends are proved by
// converting the copy. When any does not hold, the stage starts again from
// its program with those lines kept as written, so that every other line is
// mended in the program as it will be; until all that is made holds.
// Every conversion is counted against kMostConversions; one is kept for the
// report of what is left.
class Fixer {
public:
    Fixer(FixResult& fix, int machineNumber, bool legacyEdition)
        : fix_(fix), machineNumber_(machineNumber), legacyEdition_(legacyEdition) {}

    void run();

private:
    // 1. Conversions.
    bool afford(int conversions) const { return fix_.conversions + conversions + 1 <= kMostConversions; }
    // A check at the points the program gets (the report's), or at the
    // mender's own, past which an arc is left unmeasured (between rounds).
    enum class Points { kProgram, kMender };
    Checked check(const Program& program, Points points);
    std::set<long> prove(const Program& base, const Program& copy, const MendKinds& kinds);

    // 2. A stage.
    StageResult mendStage(const Program& base, const Checked& baseFindings, Stage stage);
    StageResult givenUp(const MendKinds& unproven, const MendKinds& unchecked);
    void noteMends(std::vector<MendNote>& notes, const MendKinds& kinds, std::string_view why) const;

    // 3. The result.
    void tell(const Checked& original, const Checked& final);

    FixResult& fix_;
    int machineNumber_;
    bool legacyEdition_;
    std::shared_ptr<std::set<std::string>> reasons_ = std::make_shared<std::set<std::string>>();
    std::vector<MendNote> refusals_;  // at the lines as written
};

Checked Fixer::check(const Program& program, Points points) {
    Checked checked;
    std::string text = joinLines(program);
    if (text.empty()) return checked;
    ++fix_.conversions;
    CheckJob job;
    job.inputText = text;
    job.machineNumber = machineNumber_;
    job.legacyEdition = legacyEdition_;
    job.onFinding = [&checked](const Finding& f) { checked.take(f); };
    job.onArc = [&checked](const ArcCheck& arc) {
        if (!arc.deviationKnown && (checked.unmeasured.empty() || checked.unmeasured.back() != arc.line))
            checked.unmeasured.push_back(std::int32_t(arc.line));
    };
    if (points == Points::kMender) job.arcPointBudget = kMendArcPoints;
    checkProgram(job);
    // Past the mender's points the findings of an arc are not the report's.
    if (points == Points::kMender && !checked.unmeasured.empty()) {
        checked.complete = false;
        std::vector<Finding>().swap(checked.full);
    }
    auto byLine = [](const Mark& a, const Mark& b) { return a.line < b.line; };
    if (!std::is_sorted(checked.marks.begin(), checked.marks.end(), byLine))
        std::stable_sort(checked.marks.begin(), checked.marks.end(), byLine);
    auto arcByLine = [](const LineArc& a, const LineArc& b) { return a.line < b.line; };
    if (!std::is_sorted(checked.arcs.begin(), checked.arcs.end(), arcByLine))
        std::stable_sort(checked.arcs.begin(), checked.arcs.end(), arcByLine);
    checked.marks.shrink_to_fit();
    checked.arcs.shrink_to_fit();
    return checked;
}

std::set<long> Fixer::prove(const Program& base, const Program& copy, const MendKinds& kinds) {
    fix_.conversions += 2;
    ProofJob job{&base, &copy, &kinds, machineNumber_, legacyEdition_};
    return unprovenMends(job);
}

void Fixer::noteMends(std::vector<MendNote>& notes, const MendKinds& kinds, std::string_view why) const {
    std::string_view kept = *reasons_->emplace(why).first;
    kinds.forEach([&](long origin, unsigned kind) {
        forEachMendRow(kind, [&](const CodeRow& row) { notes.push_back({origin, row.code, kept}); });
    });
}

StageResult Fixer::mendStage(const Program& base, const Checked& baseFindings, Stage stage) {
    MendKinds unproven;  // by line: the mends that did not hold
    // An attempt whose rounds were cut off failed: what it left undone the
    // rounds might have finished, had the conversions been there.
    bool cutAttemptFailed = false;
    for (;;) {
        Attempt attempt(base, *reasons_);
        const Checked* findings = &baseFindings;
        Checked fresh;
        bool checked = true;   // `findings` are the copy's, not those of a copy it reads as
        bool stopped = false;  // no round more could be paid for
        bool roundsCut = false;  // the rounds ended before one mended nothing
        // An attempt's rounds check the copy at most with half of what is
        // left, so that one whose proof fails can be made again without them.
        int checks = std::max(1, (kMostConversions - 1 - fix_.conversions) / 2);
        for (int round = 1;; ++round) {
            // A round's check and the proof are paid for before the round
            // starts; the first round's once it mends, as it is undone by
            // dropping the attempt. Rounds past the half end the attempt; the
            // next pass goes on from its copy.
            if (round > 1 && (checks == 0 || !afford(3))) {
                stopped = checks > 0;
                roundsCut = true;
                break;
            }
            Round done = mendRound(attempt, *findings, unproven, machineNumber_, stage);
            if (done == Round::kNothingMended) break;
            if (round == 1 && !afford(3)) return givenUp(unproven, attempt.kinds);
            checked = done == Round::kMended;
            if (!checked) continue;
            fresh = check(attempt.copy(), Points::kMender);
            findings = &fresh;
            --checks;
        }
        std::set<long> failed;
        if (!attempt.kinds.empty()) {
            if (!checked) {
                fresh = check(attempt.copy(), Points::kMender);
                findings = &fresh;
            }
            failed = prove(base, attempt.copy(), attempt.kinds);
            if (failed.empty()) failed = unfinishedMends(attempt, *findings, baseFindings, roundsCut);
        }
        if (failed.empty()) {
            StageResult result;
            result.refusals = std::move(attempt.refusals);
            if (!attempt.kinds.empty()) {
                result.copy = attempt.takeCopy();
                result.kinds = std::move(attempt.kinds);
                result.findings = std::move(fresh);
            }
            result.cutShort = stopped || cutAttemptFailed;
            noteMends(result.refusals, unproven, kUnproven);
            settle(result.refusals);
            return result;
        }
        for (long origin : failed) unproven.add(origin, attempt.kinds.of(origin));
        cutAttemptFailed = cutAttemptFailed || roundsCut;
    }
}

// The stage left as it was, when an attempt at it could not be paid for:
// the mends that did not hold their proof, and those of the attempt that
// could not be checked, are told so.
StageResult Fixer::givenUp(const MendKinds& unproven, const MendKinds& unchecked) {
    StageResult result;
    result.cutShort = true;
    noteMends(result.refusals, unproven, kUnproven);
    MendKinds rest;
    unchecked.forEach([&](long origin, unsigned kind) {
        if (unproven.of(origin) == 0) rest.add(origin, kind);
    });
    noteMends(result.refusals, rest, kOutOfConversions);
    settle(result.refusals);
    return result;
}

void Fixer::run() {
    const Checked original = check(fix_.original, Points::kProgram);

    // Stages in turn on the copy the one before left: each takes it for the
    // program as written, so the copy mends to itself. `written` takes the
    // lines of the stage's program to the lines as the user wrote them.
    const Program* base = &fix_.original;
    Program mended;
    const Checked* baseFindings = &original;
    Checked mendedFindings;
    LineMap written;
    int pass = 1;
    bool passMended = false;
    std::vector<MendNote> passRefusals;  // of a pass after the first: told when it mends something
    for (Stage stage = Stage::kText;; stage = stage == Stage::kText ? Stage::kMoves : Stage::kText) {
        StageResult result = mendStage(*base, *baseFindings, stage);
        std::vector<MendNote>& refusals = pass == 1 || result.cutShort ? refusals_ : passRefusals;
        for (const MendNote& note : result.refusals) refusals.push_back({written(note.line), note.code, note.text});
        if (!result.kinds.empty()) {
            result.kinds.forEach([&](long origin, unsigned kind) { fix_.kinds.add(written(origin), kind); });
            written = written.after(LineMap::renumber(result.copy));
            mended = std::move(result.copy);
            base = &mended;
            mendedFindings = std::move(result.findings);
            baseFindings = &mendedFindings;
            passMended = true;
        }
        bool passEnds = stage == Stage::kMoves || result.cutShort;
        if (passEnds && passMended) {
            if (pass > 1) ++fix_.passes;
            refusals_.insert(refusals_.end(), passRefusals.begin(), passRefusals.end());
        }
        if (result.cutShort) {
            fix_.cutShort = true;
            break;
        }
        if (stage == Stage::kText) continue;
        // A pass that mended something is followed by another on its copy.
        if (!passMended) break;
        ++pass;
        passMended = false;
        passRefusals.clear();
    }
    fix_.mended = base == &mended ? std::move(mended) : fix_.original;
    written.apply(fix_.mended);
    tell(original, *baseFindings);
}

// What is left, told at the lines of the program as the user wrote it.
void Fixer::tell(const Checked& original, const Checked& final) {
    // The findings of the copy, from a check with the program's own points.
    if (final.complete) {
        fix_.remaining = final.full;
    } else {
        ++fix_.conversions;
        fix_.remaining = findingsOf(joinLines(fix_.mended), machineNumber_, legacyEdition_);
    }
    LineMap lines(fix_.mended);
    for (Finding& f : fix_.remaining) f.line = lines(f.line);
    std::stable_sort(fix_.remaining.begin(), fix_.remaining.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });

    std::vector<std::pair<long, Code>> left;
    for (const Finding& f : fix_.remaining)
        if (mendable(f.code)) left.push_back({f.line, f.code});
    std::sort(left.begin(), left.end());
    auto isLeft = [&](long line, Code code) { return std::binary_search(left.begin(), left.end(), std::pair(line, code)); };

    for (const Mark& m : original.marks)
        if (mendable(m.code) && !isLeft(m.line, m.code)) ++fix_.mendedFindings;

    settle(refusals_);
    for (const MendNote& note : refusals_)
        if (isLeft(note.line, note.code)) fix_.refused.push_back(note);
    // A line left as written for one mend keeps the rest of its findings that
    // have a mend too (a carried centre beside a G1 that failed its proof):
    // each is told undone with the line's reason.
    std::vector<MendNote> lineLeft;
    for (auto [line, code] : left) {
        auto ofLine = std::lower_bound(fix_.refused.begin(), fix_.refused.end(), line,
                                       [](const MendNote& n, long at) { return n.line < at; });
        if (ofLine != fix_.refused.end() && ofLine->line == line) lineLeft.push_back({line, code, ofLine->text});
    }
    fix_.refused.insert(fix_.refused.end(), lineLeft.begin(), lineLeft.end());
    settle(fix_.refused);
    fix_.reasons = reasons_;
}

}  // namespace

void FixResult::forEachMend(const std::function<void(const MendNote&)>& visit) const {
    kinds.forEach([&](long origin, unsigned kind) {
        forEachMendRow(kind, [&](const CodeRow& row) { visit({origin, row.code, row.done}); });
    });
}

std::vector<MendNote> FixResult::mends() const {
    std::vector<MendNote> notes;
    forEachMend([&](const MendNote& note) { notes.push_back(note); });
    return notes;
}

std::string undoneText(std::string_view findingText, std::string_view why) {
    return kMendUndone + std::string(findingText) + "; " + std::string(why);
}

MendTeller::MendTeller(const FixResult& fix)
    : fix_(fix), firstMended_(fix.original.lines.size() + 2, fix.mended.lines.size()) {
    for (std::size_t k = fix.mended.lines.size(); k-- > 0;) {
        auto origin = std::size_t(fix.mended.lines[k].origin);
        if (origin < firstMended_.size()) firstMended_[origin] = k;
    }
}

// The lines of the copy that `line` became, joined by their own line ends.
std::string MendTeller::mendedText(long line) const {
    std::string text;
    const std::vector<Line>& lines = fix_.mended.lines;
    for (std::size_t k = firstMended_[std::size_t(line)]; k < lines.size() && lines[k].origin == line; ++k) {
        if (k > firstMended_[std::size_t(line)]) text += lineEndText(lines[k - 1].end);
        text += lines[k].text;
    }
    return text;
}

void MendTeller::tell(Finding& finding) const {
    if (!mendable(finding.code) || finding.line < 1 || std::size_t(finding.line) >= firstMended_.size()) return;
    const CodeRow& row = codeRow(finding.code);
    if ((fix_.kinds.of(finding.line) & row.mend) != 0) {
        finding.fixes.push_back({row.done, finding.line, mendedText(finding.line)});
        return;
    }
    auto before = [](const MendNote& note, const Finding& f) {
        return note.line != f.line ? note.line < f.line : note.code < f.code;
    };
    auto undone = std::lower_bound(fix_.refused.begin(), fix_.refused.end(), finding, before);
    if (undone != fix_.refused.end() && undone->line == finding.line && undone->code == finding.code) {
        finding.text = undoneText(finding.text, undone->text);
    }
}

std::vector<Finding> findingsOf(std::string_view program, int machineNumber, bool legacyEdition) {
    std::vector<Finding> findings;
    if (program.empty()) return findings;
    CheckJob job;
    job.inputText = program;
    job.machineNumber = machineNumber;
    job.legacyEdition = legacyEdition;
    job.onFinding = [&findings](const Finding& f) { findings.push_back(f); };
    checkProgram(job);
    return findings;
}

FixResult fixProgram(std::string text, int machineNumber, bool legacyEdition) {
    FixResult fix;
    fix.original = splitLines(std::move(text));
    Fixer(fix, machineNumber, legacyEdition).run();
    return fix;
}

std::string fixedName(const std::string& path) {
    std::size_t nameAt = path.size() - platform::baseNameOf(path).size();
    std::size_t dot = path.find_last_of('.');
    bool extension = dot != std::string::npos && dot > nameAt;
    return extension ? path.substr(0, dot) + "_fix" + path.substr(dot) : path + "_fix";
}

}  // namespace kvadrix::check
