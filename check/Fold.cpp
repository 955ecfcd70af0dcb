#include "Fold.h"

#include <algorithm>

#include "Words.h"

namespace kvadrix::check {

namespace {

// What the machines have no means for: a program written for a machine with
// them does not run on these as written, whatever line it is on.
enum class Lacks { kNothing, kAxis, kParameter, kSubprogram };

char markOf(const Finding& finding) {
    if (finding.column < 1 || std::size_t(finding.column) > finding.block.size()) return '\0';
    return words::toUpper(finding.block[std::size_t(finding.column - 1)]);
}

Lacks lacks(const Finding& finding) {
    if (finding.code != Code::kUnreadWord) return Lacks::kNothing;
    switch (markOf(finding)) {
        case 'A': case 'B': case 'C': case 'U': case 'V': case 'W': return Lacks::kAxis;
        case words::kParameterMark: return Lacks::kParameter;
        case 'O': return Lacks::kSubprogram;
        default: return Lacks::kNothing;
    }
}

// The word or mark a finding is about, as the line writes it: "A", "G91.1", "x".
std::string factOf(const Finding& finding) {
    if (finding.column < 1 || std::size_t(finding.column) > finding.block.size()) return {};
    std::size_t at = std::size_t(finding.column - 1);
    std::size_t end = at + 1;
    if (finding.code == Code::kUnreadCode)
        while (end < finding.block.size() && (words::isDigit(finding.block[end]) || finding.block[end] == '.')) ++end;
    return finding.block.substr(at, end - at);
}

std::string linesText(const std::vector<long>& lines, long count) {
    std::string text;
    for (long line : lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
    if (count > long(lines.size())) text += ", ...";
    return text;
}

const char* lackName(Lacks what) {
    switch (what) {
        case Lacks::kAxis: return "оси";
        case Lacks::kParameter: return "параметры";
        case Lacks::kSubprogram: return "подпрограммы";
        case Lacks::kNothing: break;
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
    if (repeats.count > 0 && repeats.lastLine == finding.line) return;
    repeats.lastLine = finding.line;
    ++repeats.count;
    if (repeats.lines.size() < kLinesListed) repeats.lines.push_back(finding.line);
}

void FindingFolder::add(const Finding& finding) {
    if (each_ || !repeatsAFact(finding)) return emit_(finding);
    if (Lacks what = lacks(finding); what != Lacks::kNothing) {
        std::string name = std::string(lackName(what)) + " " + factOf(finding);
        if (std::find(missingNames_.begin(), missingNames_.end(), name) == missingNames_.end()) missingNames_.push_back(name);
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
        told.moreAt.assign(repeats.lines.begin() + 1, repeats.lines.end());
        emit_(told);
    }
    if (missing_.count > 0) {
        Finding told = missing_.first;
        told.severity = Severity::kError;
        std::string names;
        for (const std::string& name : missingNames_) names += (names.empty() ? "" : ", ") + name;
        told.text = "программа написана для станка, у которого есть " + names +
                    ": у этого их нет, такие слова не выполняются (строк: " + std::to_string(missing_.count) + ": " +
                    linesText(missing_.lines, missing_.count) + ")";
        told.moreLines = missing_.count - 1;
        told.moreAt.assign(missing_.lines.begin() + 1, missing_.lines.end());
        emit_(told);
    }
    repeats_.clear();
    missing_ = Repeats{};
    missingNames_.clear();
}

}  // namespace kvadrix::check
