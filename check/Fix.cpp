#include "Fix.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "Platform.h"
#include "Proof.h"
#include "Words.h"

namespace kvadrix::check {

namespace {

// More rounds than any program needs: each one mends what the previous one
// uncovered (a comment letter hiding another, an arc after a G0 made straight).
// A round that mends nothing ends them.
constexpr int kMostRounds = 32;
// Proofs after which whatever still fails is all undone.
constexpr int kMostProofs = 8;

using FindingsByLine = std::map<long, std::vector<const Finding*>>;

const Finding* findingOf(const FindingsByLine& lines, long line, Code code) {
    auto found = lines.find(line);
    if (found == lines.end()) return nullptr;
    for (const Finding* f : found->second)
        if (f->code == code) return f;
    return nullptr;
}

// A line read as several blocks, or one block made of several lines: its
// findings' columns and geometry do not belong to the line as it stands.
bool notOneBlock(const FindingsByLine& lines, long line) {
    return findingOf(lines, line, Code::kLoneCr) != nullptr || findingOf(lines, line, Code::kLineSplit) != nullptr;
}

std::size_t lineLimit(const Line& line) { return std::size_t(kBlockTextLimit) - (line.end == LineEnd::kNone ? 0 : 1); }

// Whether each of the texts that are to take a line's place is one block:
// words put in must not push a line's end into a block of its own.
bool eachOneBlock(const std::vector<std::string>& texts, const Line& line) {
    return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.size() <= lineLimit(line); });
}

constexpr char kTooLong[] = "с добавленными словами строка не уместилась бы в один блок";

// The finding each kind of mend answers, and what the note says was done.
struct KindText {
    MendKind kind;
    Code code;
    const char* done;
};
constexpr KindText kKindTexts[] = {
    {kCarriageReturnEnd, Code::kLoneCr, "одиночный CR заменен переводом строки"},
    {kLineFitted, Code::kLineSplit, "строка умещена в блок: комментарий укорочен или строка разбита между словами"},
    {kCommentLetter, Code::kWordInComment, "буква в комментарии сделана строчной: слово из комментария не читается"},
    {kLinearMode, Code::kPositioningArc, "перед G0/G90 вставлен G1: блок переводится прямым ходом, а не дугой"},
    {kSplitArc, Code::kArcDeviation, "дуга разбита на части по четвертям окружности"},
    {kCentreWritten, Code::kCentreCarried, "центр дуги выписан словами I и J"},
};

bool mendable(Code code) {
    for (const KindText& k : kKindTexts)
        if (k.code == code) return true;
    return false;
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

// The state of a fix between rounds.
struct Mending {
    Program program;
    MendKinds kinds;                                  // by original line
    std::map<std::pair<long, Code>, std::string> refusals;  // mends not made, and why
    std::set<long> keptAsWritten;                     // lines whose mend failed its proof in an earlier attempt
};

long originOf(const Program& program, long line) {
    if (line < 1 || std::size_t(line) > program.lines.size()) return line;
    return program.lines[std::size_t(line - 1)].origin;
}

// Every line of the program replaced by the texts `mend` gives it (the line
// and its number from 1; one text or several lines); true when any changed.
template <typename Mend>
bool rewriteLines(Program& program, Mend&& mend) {
    std::vector<Line> lines;  // made from the first line that changes on
    bool changed = false;
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        const Line& line = program.lines[i];
        std::vector<std::string> texts = mend(line, long(i) + 1);
        if (!changed && texts.size() == 1 && texts[0] == line.text) continue;
        if (!changed) {
            lines.reserve(program.lines.size());
            lines.assign(program.lines.begin(), program.lines.begin() + long(i));
            changed = true;
        }
        replaceLine(program, lines, line, texts);
    }
    if (changed) program.lines = std::move(lines);
    return changed;
}

// Notes for the findings of a line that will not be mended.
void refuse(Mending& mending, const FindingsByLine& findings, long number, long origin, const std::string& why) {
    auto found = findings.find(number);
    if (found == findings.end()) return;
    for (const Finding* f : found->second)
        if (mendable(f->code)) mending.refusals.emplace(std::pair(origin, f->code), why);
}

// Lone CRs, long lines and words in comments: mends of the text that change
// which blocks there are and which words they hold, so nothing else is
// mended in the same round.
bool mendBlocks(Mending& mending, const FindingsByLine& findings) {
    return rewriteLines(mending.program, [&](const Line& line, long number) {
        std::vector<std::string> texts{std::string(line.text)};
        unsigned& kind = mending.kinds[line.origin];
        if (findingOf(findings, number, Code::kLoneCr) != nullptr) {
            texts = splitAtCarriageReturns(line.text);
            kind |= kCarriageReturnEnd;
        } else if (findingOf(findings, number, Code::kLineSplit) != nullptr) {
            std::vector<std::string> fitted = fitLine(line.text, lineLimit(line));
            if (!fitted.empty() && fitted != texts) {
                texts = fitted;
                kind |= kLineFitted;
            }
        } else if (auto found = findings.find(number); found != findings.end()) {
            for (const Finding* f : found->second)
                if (f->code == Code::kWordInComment && f->column > 0 && lowerCommentLetter(texts[0], std::size_t(f->column - 1)))
                    kind |= kCommentLetter;
        }
        if (kind == 0) mending.kinds.erase(line.origin);
        return texts;
    });
}

// G0 and G90 converted as arcs: once straight, the blocks after them may be
// converted otherwise too, so arcs wait for the next round.
bool mendPositioning(Mending& mending, const FindingsByLine& findings) {
    bool changed = false;
    for (std::size_t i = 0; i < mending.program.lines.size(); ++i) {
        long number = long(i) + 1;
        if (findingOf(findings, number, Code::kPositioningArc) == nullptr || notOneBlock(findings, number)) continue;
        Line& line = mending.program.lines[i];
        std::string text(line.text);
        if (!insertLinearBeforePositioning(text)) continue;
        if (!eachOneBlock({text}, line)) {
            refuse(mending, findings, number, line.origin, kTooLong);
        } else {
            line.text = mending.program.keep(std::move(text));
            mending.kinds[line.origin] |= kLinearMode;
            changed = true;
        }
    }
    return changed;
}

ArcBlock arcBlock(const ArcCheck& arc, int machineNumber) {
    return {arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise, machineNumber};
}

// Arcs split into quarters and carried centres written out, all from the
// same check: neither moves where any block starts or ends.
bool mendArcs(Mending& mending, const FindingsByLine& findings, int machineNumber) {
    return rewriteLines(mending.program, [&](const Line& line, long number) {
        std::vector<std::string> texts{std::string(line.text)};
        const Finding* deviation = findingOf(findings, number, Code::kArcDeviation);
        const Finding* carried = findingOf(findings, number, Code::kCentreCarried);
        if (notOneBlock(findings, number)) return texts;
        if ((deviation != nullptr || carried != nullptr) && findingOf(findings, number, Code::kRadiusMismatch) != nullptr) {
            refuse(mending, findings, number, line.origin, "радиусы дуги в начале и в конце различаются: какой задуман, не ясно");
            return texts;
        }
        // Beyond the machine's reach the arc is no path to cut, and its pieces
        // would cost the proof millions of points.
        if ((deviation != nullptr || carried != nullptr) && findingOf(findings, number, Code::kOutOfReach) != nullptr) {
            refuse(mending, findings, number, line.origin, "дуга вне досягаемости станка (больше " + std::to_string(long(kReachLimit)) +
                                                                "): правка была бы догадкой");
            return texts;
        }
        // A whole circle from a block that does not name it is no circle to
        // write out, nor to name by writing its centre.
        const Finding* either = deviation != nullptr ? deviation : carried;
        if (either != nullptr && either->arc && either->arc->refused && !namesItsCircle(line.text)) {
            refuse(mending, findings, number, line.origin,
                   "блок дуги без своих X или Y и I или J: окружность из него не выписывается");
            return texts;
        }
        std::vector<std::string> mended = texts;
        unsigned kind = 0;
        if (deviation != nullptr && deviation->arc) {
            mended = splitArc(texts[0], arcBlock(*deviation->arc, machineNumber));
            if (mended.size() > 1) kind = kSplitArc | (carried != nullptr ? unsigned(kCentreWritten) : 0u);
        } else if (carried != nullptr && carried->arc) {
            if (writeCentre(mended[0], arcBlock(*carried->arc, machineNumber))) kind = kCentreWritten;
        }
        if (kind == 0) return texts;
        if (!eachOneBlock(mended, line)) {
            refuse(mending, findings, number, line.origin, kTooLong);
            return texts;
        }
        mending.kinds[line.origin] |= kind;
        return mended;
    });
}

// The findings of the lines the mender may change: a line whose intent is
// not plain from its text is left as it is, whatever it holds. Judged on each
// line as it stands, so that a line is judged alike in every round and when
// its copy is mended again.
FindingsByLine mendableFindings(Mending& mending, const std::vector<Finding>& all) {
    FindingsByLine findings, open;
    for (const Finding& f : all) findings[f.line].push_back(&f);
    for (const auto& [number, list] : findings) {
        const Line* line = number >= 1 && std::size_t(number) <= mending.program.lines.size()
                               ? &mending.program.lines[std::size_t(number - 1)]
                               : nullptr;
        if (line != nullptr && mending.keptAsWritten.count(line->origin) != 0) continue;
        std::string why = line != nullptr ? ambiguity(line->text) : "";
        if (why.empty()) {
            open.emplace(number, list);
        } else {
            refuse(mending, findings, number, line->origin, why);
        }
    }
    return open;
}

// The two stages of a fix: first the text (which blocks there are and which
// words they hold), then the moves, on the text as the first stage left it,
// taken for the program as written. So a line is mended alike whether its
// text was mended in the same run or in an earlier one.
enum class Stage { kText, kMoves };

bool mendRound(Mending& mending, const std::vector<Finding>& all, int machineNumber, Stage stage) {
    FindingsByLine open = mendableFindings(mending, all);
    if (stage == Stage::kText) return mendBlocks(mending, open);
    return mendPositioning(mending, open) || mendArcs(mending, open, machineNumber);
}

// The notes for lines whose mends did not hold their proof.
void noteUnproven(Mending& mending, long origin, unsigned kind) {
    for (const KindText& k : kKindTexts)
        if (kind & k.kind)
            mending.refusals.emplace(std::pair(origin, k.code),
                                     "перевод исправленной копии не подтвердил правку: строка оставлена как есть");
}

// Findings about a line's text itself, whatever the lines before it do.
bool aboutTheText(Code code) {
    return code == Code::kLineSplit || code == Code::kLoneCr || code == Code::kWordInComment ||
           code == Code::kLowerCaseWord || code == Code::kRepeatedWord || code == Code::kNonAscii;
}

// Mends that did not do what they claim: their finding is still there in
// the copy, or the line's text has a finding it did not have (a line made
// longer than a block by the words put in, say).
std::set<long> unfinishedMends(const Mending& mending, const std::vector<Finding>& findings,
                               const std::vector<Finding>& before) {
    std::set<std::pair<long, Code>> had;
    for (const Finding& f : before) had.insert({f.line, f.code});
    std::set<long> unfinished;
    for (const Finding& f : findings) {
        long origin = originOf(mending.program, f.line);
        unsigned kind = kindOf(mending.kinds, origin);
        if (kind == 0) continue;
        bool claimed = std::any_of(std::begin(kKindTexts), std::end(kKindTexts),
                                   [&](const KindText& k) { return k.code == f.code && (kind & k.kind); });
        if (claimed || (aboutTheText(f.code) && had.count({origin, f.code}) == 0)) unfinished.insert(origin);
    }
    return unfinished;
}

}  // namespace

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

namespace {

// One stage: rounds of its mends until one mends nothing, then every mend
// proved by converting the copy. When any does not hold, the stage starts
// again from its base with those lines kept as written, so that every other
// line is mended in the program as it will be; until all that is made holds.
// `findings` are the base's, and come back as the result's.
Mending mendStage(const Program& base, std::vector<Finding>& findings, int machineNumber, bool legacyEdition,
                  Stage stage) {
    const std::vector<Finding> baseFindings = findings;
    std::map<long, unsigned> unproven;  // by line: the mends that did not hold
    for (int attempt = 1;; ++attempt) {
        Mending mending{base, {}, {}, {}};
        for (const auto& [origin, kind] : unproven) mending.keptAsWritten.insert(origin);
        findings = baseFindings;
        for (int round = 0; round < kMostRounds && mendRound(mending, findings, machineNumber, stage); ++round)
            findings = findingsOf(joinLines(mending.program), machineNumber, legacyEdition);
        std::set<long> failed;
        if (!mending.kinds.empty()) {
            ProofJob job{&base, &mending.program, &mending.kinds, machineNumber, legacyEdition};
            failed = unprovenMends(job);
            if (failed.empty()) failed = unfinishedMends(mending, findings, baseFindings);
            if (!failed.empty() && attempt >= kMostProofs)
                for (const auto& [origin, kind] : mending.kinds) failed.insert(origin);
        }
        if (failed.empty()) {
            for (const auto& [origin, kind] : unproven) noteUnproven(mending, origin, kind);
            return mending;
        }
        for (long origin : failed) unproven[origin] |= kindOf(mending.kinds, origin);
    }
}

// A stage's result as the base of the next: each line its own, numbered
// from 1; `written` is told the line of the program as written that each came from.
Program asWritten(Program base, std::vector<std::int32_t>& written) {
    written.assign(1, 0);
    for (Line& line : base.lines) {
        written.push_back(line.origin);
        line.origin = std::int32_t(written.size() - 1);
    }
    return base;
}

}  // namespace

namespace {

// Passes over the whole program after which a copy that still mends further is left so.
constexpr int kMostPasses = 4;

// One pass: the text mended, then the moves on the text as mended, every
// mend proved. The result's lines and its mends and refusals are told at
// the lines of `base`; `findings` are the base's and come back as the result's.
Mending mendPass(const Program& base, std::vector<Finding>& findings, int machineNumber, bool legacyEdition) {
    Mending textMends = mendStage(base, findings, machineNumber, legacyEdition, Stage::kText);
    // The moves are mended on the text as mended, numbered as lines of their
    // own; a text left as it was is the base itself.
    std::vector<std::int32_t> written;
    Program textMended = textMends.kinds.empty() ? Program{} : asWritten(std::move(textMends.program), written);
    Mending moveMends = mendStage(textMends.kinds.empty() ? base : textMended, findings, machineNumber, legacyEdition,
                                  Stage::kMoves);
    auto baseLine = [&](long line) { return written.empty() ? line : long(written[std::size_t(line)]); };
    Mending pass{std::move(moveMends.program), std::move(textMends.kinds), std::move(textMends.refusals), {}};
    for (Line& line : pass.program.lines) line.origin = std::int32_t(baseLine(line.origin));
    for (const auto& [origin, kind] : moveMends.kinds) pass.kinds[baseLine(origin)] |= kind;
    for (const auto& [where, why] : moveMends.refusals) pass.refusals.emplace(std::pair(baseLine(where.first), where.second), why);
    return pass;
}

}  // namespace

FixResult fixProgram(std::string text, int machineNumber, bool legacyEdition) {
    FixResult fix;
    fix.original = splitLines(std::move(text));
    std::vector<Finding> original = findingsOf(fix.original.storage->front(), machineNumber, legacyEdition);
    std::vector<Finding> current = original;

    // Passes until one mends nothing more: each mends the copy the one before
    // left, as if it were the program as written, so the copy mends to itself.
    Mending mending = mendPass(fix.original, current, machineNumber, legacyEdition);
    for (int pass = 1; pass < kMostPasses && !mending.kinds.empty(); ++pass) {
        std::vector<std::int32_t> written;
        Program base = asWritten(mending.program, written);
        Mending next = mendPass(base, current, machineNumber, legacyEdition);
        if (next.kinds.empty()) break;
        ++fix.passes;
        auto writtenLine = [&](long line) { return long(written[std::size_t(line)]); };
        mending.program = std::move(next.program);
        for (Line& line : mending.program.lines) line.origin = std::int32_t(writtenLine(line.origin));
        for (const auto& [origin, kind] : next.kinds) mending.kinds[writtenLine(origin)] |= kind;
        for (const auto& [where, why] : next.refusals)
            mending.refusals.emplace(std::pair(writtenLine(where.first), where.second), why);
    }
    fix.mended = std::move(mending.program);

    // What is left, told at the lines of the program as the user wrote it.
    std::set<std::pair<long, Code>> left;
    for (Finding& f : current) {
        f.line = originOf(fix.mended, f.line);
        left.insert({f.line, f.code});
    }
    for (const Finding& f : original)
        if (left.count({f.line, f.code}) == 0 && mendable(f.code)) fix.mendedFindings.push_back(f);
    std::stable_sort(current.begin(), current.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    fix.remaining = std::move(current);
    for (const auto& [origin, kind] : mending.kinds)
        for (const KindText& k : kKindTexts)
            if (kind & k.kind) fix.mends.push_back({origin, k.code, k.done});
    for (const auto& [where, why] : mending.refusals)
        if (left.count(where) != 0) fix.refused.push_back({where.first, where.second, why});
    return fix;
}

std::string fixedName(const std::string& path) {
    std::size_t nameAt = path.size() - platform::baseNameOf(path).size();
    std::size_t dot = path.find_last_of('.');
    bool extension = dot != std::string::npos && dot > nameAt;
    return extension ? path.substr(0, dot) + "_fix" + path.substr(dot) : path + "_fix";
}

}  // namespace kvadrix::check
