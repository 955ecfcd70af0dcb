#include "FindingSink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvadrix::check {

void append(std::string& text, std::string_view piece) { text.append(piece); }

void append(std::string& text, char piece) { text.push_back(piece); }

void append(std::string& text, long long piece) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, piece).ptr);
}

namespace {

// A figure of the usual size rounded to its decimals here; false for one
// too large, or whose rounded product is a half. The product of `value` and
// the scale is rounded to a double, which keeps it on its side of every
// half (below 2^52 the halves are doubles): the integer nearest to it is the
// one nearest to the exact product unless it lands on the half itself.
bool appendRounded(std::string& text, double value, int decimals) {
    constexpr double kScales[] = {1, 10, 100, 1000};
    constexpr long long kDivisors[] = {1, 10, 100, 1000};
    if (decimals < 0 || decimals > 3) return false;
    double scaled = std::fabs(value) * kScales[decimals];
    if (!(scaled < 1e15)) return false;  // a NaN too
    double whole = std::floor(scaled);
    double fraction = scaled - whole;  // exact
    if (fraction == 0.5) return false;  // a tie, or a product rounded onto one: to_chars tells them apart
    long long rounded = (long long)whole + (fraction > 0.5 ? 1 : 0);
    if (std::signbit(value)) text.push_back('-');  // as printf: -0.000 for a negative figure that rounds to 0
    append(text, rounded / kDivisors[decimals]);
    if (decimals == 0) return true;
    char digits[3];
    long long part = rounded % kDivisors[decimals];
    for (int k = decimals - 1; k >= 0; --k, part /= 10) digits[k] = char('0' + part % 10);
    text.push_back('.');
    text.append(digits, std::size_t(decimals));
    return true;
}

}  // namespace

// The figure as printf writes it, cut to 63 characters as the messages have
// always been (a 64-byte printf buffer): to_chars writes the same bytes for
// a finite figure.
void append(std::string& text, Fixed piece) {
    if (appendRounded(text, piece.value, piece.decimals)) return;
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
