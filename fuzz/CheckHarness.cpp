/*
 * Runs the checker once over fuzz bytes and tests what it reports, rather than whether the
 * findings are right. The callback given to the check job sees each finding as it comes, counts it
 * and puts it through the GNU, JSON and SARIF forms until one fails. After the run the callback's
 * own counts are held against the result's totals, and the statistics must survive as JSON too. An
 * empty string means no problem throughout.
 */
#include "CheckHarness.h"

#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Check.h"
#include "Encoding.h"
#include "Report.h"

namespace kvadrix::fuzz {

namespace {

// Fewer points than the program allows an arc, so that a run stays quick.
constexpr double kArcPointBudget = 5000;

bool isDigits(std::string_view text) {
    // Empty text is refused explicitly, since the search alone would find no offending character
    // in it and accept "::" as a number.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "NAME:LINE:COLUMN: SEVERITY: TEXT [CODE]\n" and nothing else: one line,
// numbers from 1, a known severity and code, UTF-8 text.
std::string gnuProblem(std::string_view name, const std::string& line, const check::Finding& finding) {
    std::string_view rest(line);
    if (!rest.starts_with(name) || rest.size() < name.size() + 1 || rest[name.size()] != ':') return "no file name";
    rest.remove_prefix(name.size() + 1);
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos || !isDigits(rest.substr(0, colon)) || rest[0] == '0') return "no line";
    rest.remove_prefix(colon + 1);
    colon = rest.find(':');
    if (colon == std::string_view::npos || !isDigits(rest.substr(0, colon)) || rest[0] == '0') return "no column";
    rest.remove_prefix(colon + 1);
    std::string severity = std::string(" ") + check::severityName(finding.severity) + ": ";
    if (!rest.starts_with(severity) || !(severity == " error: " || severity == " warning: " || severity == " note: ")) {
        return "no severity";
    }
    std::string code = std::string(" [") + check::codeName(finding.code) + "]\n";
    if (!rest.ends_with(code) || std::string_view(check::codeName(finding.code)) == "unknown") return "no code";
    // The code's suffix ends in LF, so requiring the first LF to be the last byte leaves no room
    // for another inside the text.
    if (rest.find('\n') != rest.size() - 1 || rest.find('\r') != std::string_view::npos) return "more than one line";
    if (!encoding::isUtf8(line.substr(name.size()))) return "text not UTF-8";
    return {};
}

std::string jsonProblem(const nlohmann::ordered_json& object) {
    std::string text;
    try {
        // With its default error handler dump throws on a string that is not UTF-8, so bad bytes
        // mostly surface through the catch below.
        text = object.dump();
        if (!encoding::isUtf8(text)) return "not UTF-8";
        if (nlohmann::json::parse(text).is_discarded()) return "does not parse";
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}  // namespace

std::string checkInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    // For example 0x12 is 18: 18 % 3 + 1 gives machine 1, and bit 0x10 is set, so the legacy
    // edition.
    int machine = data[0] % 3 + 1;
    bool legacy = (data[0] & 0x10) != 0;
    std::string program(reinterpret_cast<const char*>(data + 1), size - 1);
    // A file name of the program's first bytes, whatever they are, for JSON and SARIF.
    std::string byteName = "f" + program.substr(0, 6) + ".up";
    // The stream reads the string's own buffer, so program must stay alive and unresized until the
    // stream is closed.
    std::FILE* input = fmemopen(program.data(), program.size(), "r");
    if (program.empty()) input = std::fopen("/dev/null", "r");
    if (input == nullptr) return {};

    std::string problem;
    long seen = 0, errors = 0, warnings = 0, notes = 0;
    check::CheckJob job;
    job.input = input;
    job.machineNumber = machine;
    job.legacyEdition = legacy;
    job.arcPointBudget = kArcPointBudget;
    job.onFinding = [&](const check::Finding& finding) {
        // Counted before the early return below, so that the totals still cover findings that come
        // after the first problem.
        ++seen;
        ++(finding.severity == check::Severity::kError     ? errors
           : finding.severity == check::Severity::kWarning ? warnings
                                                            : notes);
        if (!problem.empty()) return;
        std::string where = "line " + std::to_string(finding.line) + " " + check::codeName(finding.code) + ": ";
        if (std::string gnu = gnuProblem("fuzz.up", "fuzz.up" + check::warningLine(finding), finding); !gnu.empty()) {
            problem = where + "GNU line: " + gnu;
        } else if (std::string json = jsonProblem(check::findingJson(byteName, finding)); !json.empty()) {
            problem = where + "JSON: " + json;
        } else if (std::string sarif = jsonProblem(check::sarifResult(byteName, finding)); !sarif.empty()) {
            problem = where + "SARIF: " + sarif;
        } else if (finding.column < 0 || std::size_t(finding.column) > finding.block.size()) {
            // Column 0 and a column equal to the block's size both pass: a block of 5 bytes allows
            // 0 to 5.
            problem = where + "column outside the block";
        }
    };
    check::CheckResult result = check::checkProgram(job);
    std::fclose(input);
    if (!problem.empty()) return problem;
    if (result.findings != seen || result.errors != errors || result.warnings != warnings || result.notes != notes) {
        return "the counts disagree with the findings";
    }
    if (std::string stats = jsonProblem(check::statsJson(result.stats)); !stats.empty()) return "stats: " + stats;
    return {};
}

}  // namespace kvadrix::fuzz
