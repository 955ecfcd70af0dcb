#include "FindingSink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvadrix::check {

void append(std::string& text, std::string_view piece) { text.append(piece); }

void append(std::string& text, char piece) { text.push_back(piece); }

void append(std::string& text, long piece) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, piece).ptr);
}

// to_chars writes what printf writes for a finite figure; the messages have
// always cut it to 63 characters, as a 64-byte printf buffer does.
void append(std::string& text, Fixed piece) {
    constexpr std::size_t kMostCharacters = 63;
    char figure[400];
    std::size_t size = 0;
    if (std::isfinite(piece.value)) {
        char* end = std::to_chars(figure, figure + sizeof figure, piece.value, std::chars_format::fixed, piece.decimals).ptr;
        size = std::size_t(end - figure);
    } else {
        size = std::size_t(std::snprintf(figure, sizeof figure, "%.*f", piece.decimals, piece.value));
    }
    text.append(figure, std::min(size, kMostCharacters));
}

FindingSink::FindingSink(const CheckJob& job) : job_(job) {
    finding_.block.reserve(128);
    finding_.text.reserve(512);
}

std::string& FindingSink::start(const BlockReport& block, Code code, At at) {
    return start(block, code, codeRow(code).severity.value(), at);
}

std::string& FindingSink::start(const BlockReport& block, Code code, Severity severity, At at) {
    finding_.line = block.line;
    finding_.code = code;
    finding_.severity = severity;
    finding_.text.clear();
    finding_.block.assign(block.text);
    finding_.column = at.column;
    finding_.value = at.value;
    if (block.arc && arc_ != nullptr) {
        finding_.arc = *arc_;
    } else {
        finding_.arc.reset();
    }
    return finding_.text;
}

void FindingSink::tell() {
    ++(finding_.severity == Severity::kError ? errors_ : finding_.severity == Severity::kWarning ? warnings_ : notes_);
    job_.onFinding(finding_);
}

void FindingSink::count(CheckResult& result) const {
    result.errors = errors_;
    result.warnings = warnings_;
    result.notes = notes_;
    result.findings = errors_ + warnings_ + notes_;
}

}  // namespace kvadrix::check
