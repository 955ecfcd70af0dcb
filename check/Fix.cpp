#include "Fix.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace kvadrix::check {

namespace {

// More rounds than any program needs: each one mends what the previous one
// uncovered (a comment letter hiding another, an arc after a G0 made straight).
constexpr int kMostRounds = 32;

using FindingsByLine = std::map<long, std::vector<const Finding*>>;

FindingsByLine byLine(const std::vector<Finding>& findings) {
    FindingsByLine lines;
    for (const Finding& f : findings) lines[f.line].push_back(&f);
    return lines;
}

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

std::size_t lineLimit(const Line& line) { return std::size_t(kBlockTextLimit) - (line.end.empty() ? 0 : 1); }

// Every line of the program replaced by the texts `mend` gives it (the line
// and its number from 1; one text or several lines); true when any changed.
template <typename Mend>
bool rewriteLines(Program& program, Mend&& mend) {
    std::vector<Line> lines;
    bool changed = false;
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        const Line& line = program.lines[i];
        std::vector<std::string> texts = mend(line, long(i) + 1);
        changed = changed || texts.size() != 1 || texts[0] != line.text;
        replaceLine(lines, line, texts, program.lineEnd);
    }
    program.lines = std::move(lines);
    return changed;
}

// Lone CRs, long lines and words in comments: mends of the text that change
// which blocks there are and which words they hold, so nothing else is
// mended in the same round.
bool mendBlocks(Program& program, const FindingsByLine& findings) {
    return rewriteLines(program, [&](const Line& line, long number) {
        std::vector<std::string> texts{line.text};
        if (findingOf(findings, number, Code::kLoneCr) != nullptr) {
            texts = splitAtCarriageReturns(line.text);
        } else if (findingOf(findings, number, Code::kLineSplit) != nullptr) {
            std::vector<std::string> fitted = fitLine(line.text, lineLimit(line));
            if (!fitted.empty()) texts = fitted;
        } else if (auto found = findings.find(number); found != findings.end()) {
            for (const Finding* f : found->second)
                if (f->code == Code::kWordInComment && f->column > 0) lowerCommentLetter(texts[0], std::size_t(f->column - 1));
        }
        return texts;
    });
}

// G0 and G90 converted as arcs: once straight, the blocks after them may be
// converted otherwise too, so arcs wait for the next round.
bool mendPositioning(Program& program, const FindingsByLine& findings) {
    bool changed = false;
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        long number = long(i) + 1;
        if (findingOf(findings, number, Code::kPositioningArc) == nullptr || notOneBlock(findings, number)) continue;
        changed = insertLinearBeforePositioning(program.lines[i].text) || changed;
    }
    return changed;
}

ArcBlock arcBlock(const ArcCheck& arc, int machineNumber) {
    return {arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise, machineNumber};
}

// Arcs split into quarters and carried centres written out, all from the
// same check: neither moves where any block starts or ends.
bool mendArcs(Program& program, const FindingsByLine& findings, int machineNumber) {
    return rewriteLines(program, [&](const Line& line, long number) {
        std::vector<std::string> texts{line.text};
        const Finding* deviation = findingOf(findings, number, Code::kArcDeviation);
        const Finding* carried = findingOf(findings, number, Code::kCentreCarried);
        if (notOneBlock(findings, number)) {
            // left as it is
        } else if (deviation != nullptr && deviation->arc) {
            texts = splitArc(line.text, arcBlock(*deviation->arc, machineNumber));
        } else if (carried != nullptr && carried->arc) {
            writeCentre(texts[0], arcBlock(*carried->arc, machineNumber));
        }
        return texts;
    });
}

bool mendRound(Program& program, const std::vector<Finding>& findings, int machineNumber) {
    FindingsByLine lines = byLine(findings);
    return mendBlocks(program, lines) || mendPositioning(program, lines) || mendArcs(program, lines, machineNumber);
}

std::string lineBytes(const Line& line) {
    return line.text + (line.end.empty() ? "\n\\ No newline at end of file\n" : line.end);
}

std::string hunkRange(std::size_t start, std::size_t count) {
    std::string range = std::to_string(count == 0 ? start : start + 1);
    return count == 1 ? range : range + "," + std::to_string(count);
}

}  // namespace

std::vector<Finding> findingsOf(std::string_view program, int machineNumber, bool legacyEdition) {
    std::vector<Finding> findings;
    if (program.empty()) return findings;
    std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
    if (input == nullptr) return findings;
    CheckJob job;
    job.input = input;
    job.machineNumber = machineNumber;
    job.legacyEdition = legacyEdition;
    job.onFinding = [&findings](const Finding& f) { findings.push_back(f); };
    checkProgram(job);
    std::fclose(input);
    return findings;
}

FixResult fixProgram(std::string_view text, int machineNumber, bool legacyEdition) {
    FixResult fix;
    fix.original = splitLines(text);
    fix.mended = fix.original;
    std::vector<Finding> original = findingsOf(text, machineNumber, legacyEdition);
    std::vector<Finding> current = original;
    for (int round = 0; round < kMostRounds && mendRound(fix.mended, current, machineNumber); ++round)
        current = findingsOf(joinLines(fix.mended), machineNumber, legacyEdition);

    // What is left, told at the lines of the program as the user wrote it.
    std::set<std::pair<long, Code>> left;
    for (Finding& f : current) {
        if (f.line >= 1 && std::size_t(f.line) <= fix.mended.lines.size()) f.line = fix.mended.lines[std::size_t(f.line - 1)].origin;
        left.insert({f.line, f.code});
    }
    for (const Finding& f : original)
        if (left.count({f.line, f.code}) == 0) fix.mendedFindings.push_back(f);
    std::stable_sort(current.begin(), current.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    fix.remaining = std::move(current);
    return fix;
}

std::string fixedName(const std::string& path) {
    std::size_t nameAt = path.find_last_of('/') + 1;  // npos + 1 is 0
    std::size_t dot = path.find_last_of('.');
    bool extension = dot != std::string::npos && dot > nameAt;
    return extension ? path.substr(0, dot) + "_fix" + path.substr(dot) : path + "_fix";
}

std::string unifiedDiff(const FixResult& fix, std::string_view originalName, std::string_view mendedName) {
    const std::vector<Line>& before = fix.original.lines;
    const std::vector<Line>& after = fix.mended.lines;

    // Each original line became the run of mended lines with its number.
    std::vector<std::size_t> firstAfter(before.size() + 1, after.size());
    for (std::size_t k = after.size(); k-- > 0;) firstAfter[std::size_t(after[k].origin - 1)] = k;
    auto changed = [&](std::size_t i) {
        if (firstAfter[i + 1] - firstAfter[i] != 1) return true;
        const Line& mended = after[firstAfter[i]];
        return mended.text != before[i].text || mended.end != before[i].end;
    };

    constexpr std::size_t kContext = 3;
    std::string diff;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!changed(i)) continue;
        // One hunk: from three lines before this change to three after the last change near it.
        std::size_t begin = i >= kContext ? i - kContext : 0;
        std::size_t end = i + 1;
        for (std::size_t k = i + 1; k < before.size() && k < end + 2 * kContext; ++k)
            if (changed(k)) end = k + 1;
        end = std::min(before.size(), end + kContext);

        diff += "@@ -" + hunkRange(begin, end - begin) + " +" + hunkRange(firstAfter[begin], firstAfter[end] - firstAfter[begin]) + " @@\n";
        for (std::size_t k = begin; k < end;) {
            if (!changed(k)) {
                diff += " " + lineBytes(before[k++]);
                continue;
            }
            std::size_t run = k;
            while (run < end && changed(run)) diff += "-" + lineBytes(before[run++]);
            for (std::size_t m = firstAfter[k]; m < firstAfter[run]; ++m) diff += "+" + lineBytes(after[m]);
            k = run;
        }
        i = end - 1;
    }
    if (diff.empty()) return diff;
    return "--- " + std::string(originalName) + "\n+++ " + std::string(mendedName) + "\n" + diff;
}

}  // namespace kvadrix::check
