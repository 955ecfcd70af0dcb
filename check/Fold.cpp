/*
 * Passes findings on to a callback, but keeps a fact that comes on many lines from being told each
 * time. A finding goes straight out, joins the single tally of things the machines lack, or joins
 * a tally kept by code, severity and word. The closing call turns the tallies into summary
 * findings and empties them. Findings must arrive in line order, because a tally compares a new
 * line only with the last one it saw.
 */
#include "Fold.h"

#include <algorithm>

#include "Words.h"

namespace kvadrix::check {

namespace {

char markOf(const Finding& finding) {
    // Columns count from 1; a column outside the block gives NUL, meaning no mark.
    if (finding.column < 1 || std::size_t(finding.column) > finding.block.size()) return '\0';
    return words::toUpper(finding.block[std::size_t(finding.column - 1)]);
}

// What the machines have no means for: a program written for a machine with
// it does not run on these as written, whatever line it is on.
words::Lacking lacking(const Finding& finding) {
    if (finding.code != Code::kUnreadWord) return words::Lacking::kNothing;
    char mark = markOf(finding);
    if (mark == words::kMiscLetter) return words::Lacking::kSubprogram;  // M98, M99
    const words::UnreadMark* row = words::findUnread(mark);
    if (row == nullptr) return words::Lacking::kNothing;
    // A parameter that a word of the block was to take its value from is about that block.
    if (row->lacking == words::Lacking::kParameter && finding.severity != Severity::kNote) return words::Lacking::kNothing;
    return row->lacking;
}

// The word or mark a finding is about, as the line writes it: "A", "G91.1", "x".
std::string factOf(const Finding& finding) {
    if (finding.column < 1 || std::size_t(finding.column) > finding.block.size()) return {};
    std::size_t at = std::size_t(finding.column - 1);
    std::size_t end = at + 1;
    // Other words keep only their letter, so A10 and A20 are one fact, while G91 and G91.1 stay
    // apart. Case is kept: x and X are two facts.
    if (finding.code == Code::kUnreadCode || markOf(finding) == words::kMiscLetter)
        while (end < finding.block.size() && (words::isDigit(finding.block[end]) || finding.block[end] == '.')) ++end;
    return finding.block.substr(at, end - at);
}

std::string linesText(const std::vector<long>& lines, long count) {
    std::string text;
    for (long line : lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
    // With 150 lines counted, the 100 kept are listed and the dots stand for the rest.
    if (count > long(lines.size())) text += ", ...";
    return text;
}

const char* lackName(words::Lacking what) {
    switch (what) {
        case words::Lacking::kAxis: return "оси";
        case words::Lacking::kParameter: return "параметры";
        case words::Lacking::kSubprogram: return "подпрограммы";
        case words::Lacking::kNothing: break;
    }
    return "";
}

}  // namespace

bool repeatsAFact(const Finding& finding) {
    switch (codeRow(finding.code).repeats) {
        case Repeats::kAlways: return true;
        case Repeats::kUnlessError: return finding.severity != Severity::kError;
        case Repeats::kNever: break;
    }
    return false;
}

void FindingFolder::fold(Repeats& repeats, const Finding& finding) {
    if (repeats.count == 0) repeats.first = finding;
    // The count is of lines, not findings, so a second finding on the line just counted is
    // dropped.
    if (repeats.count > 0 && repeats.lastLine == finding.line) return;
    repeats.lastLine = finding.line;
    ++repeats.count;
    if (repeats.lines.size() < kLinesListed) repeats.lines.push_back(finding.line);
}

void FindingFolder::add(const Finding& finding) {
    if (each_ || !repeatsAFact(finding)) return emit_(finding);
    if (words::Lacking what = lacking(finding); what != words::Lacking::kNothing) {
        std::vector<std::string>& names = missingNames_[std::size_t(what)];
        std::string name = factOf(finding);
        // Noted before folding, since fold may drop the finding: a block with both A and B counts
        // as one line, yet both names must be listed.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        return fold(missing_, finding);
    }
    Repeats& repeats = repeats_[{finding.code, finding.severity, factOf(finding)}];
    bool sameLine = repeats.linesShown > 0 && repeats.lastLine == finding.line && repeats.count == 0;
    if (sameLine || repeats.linesShown < kRepeatsShown) {
        if (!sameLine) ++repeats.linesShown;
        repeats.lastLine = finding.line;
        return emit_(finding);
    }
    fold(repeats, finding);
}

void FindingFolder::finish() {
    for (auto& [key, repeats] : repeats_) {
        if (repeats.count == 0) continue;
        Finding told = repeats.first;
        told.line = repeats.lines.front();
        told.text += "; то же еще в " + std::to_string(repeats.count) + " строках: " + linesText(repeats.lines, repeats.count) +
                     " (все - с --each)";
        told.moreLines = repeats.count - 1;
        // A count above 0 means at least one line is listed, so begin() + 1 is valid. The front
        // line is the finding's own.
        told.moreAt.assign(repeats.lines.begin() + 1, repeats.lines.end());
        emit_(told);
    }
    if (missing_.count > 0) {
        Finding told = missing_.first;
        told.severity = Severity::kError;
        std::string names;
        for (std::size_t kind = 0; kind < missingNames_.size(); ++kind) {
            if (missingNames_[kind].empty()) continue;
            names += (names.empty() ? "" : "; ") + std::string(lackName(words::Lacking(kind)));
            // Names are unique within a kind, so only the first equals front() and goes without a
            // comma: "оси A, B".
            for (const std::string& name : missingNames_[kind]) names += (name == missingNames_[kind].front() ? " " : ", ") + name;
        }
        told.text = "программа написана для станка, у которого есть " + names +
                    ": у этого их нет, такие слова не выполняются (в " + std::to_string(missing_.count) +
                    " строках: " + linesText(missing_.lines, missing_.count) + ")";
        told.moreLines = missing_.count - 1;
        told.moreAt.assign(missing_.lines.begin() + 1, missing_.lines.end());
        emit_(told);
    }
    repeats_.clear();
    missing_ = Repeats{};
    for (std::vector<std::string>& names : missingNames_) names.clear();
}

}  // namespace kvadrix::check
