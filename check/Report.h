// What kvadrix-check prints: a finding as a compiler's line, the findings
// and figures as JSON or SARIF, the --stats summary. All texts are UTF-8;
// the program turns them into its console's encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Check.h"
#include "CommandLine.h"

namespace kvadrix::check {

// Which findings are shown: only the codes of --select (every code when
// none), none of --ignore's, and none milder than --severity.
struct FindingChoice {
    std::vector<Code> selected;
    std::vector<Code> ignored;
    Severity mildest = Severity::kNote;
    bool shows(const Finding& finding) const;
};

// The codes of "name,name,..." appended to `codes`. False, with the first
// name that is no code in `unknown`, when one is not.
bool readCodes(std::string_view names, std::vector<Code>& codes, std::string& unknown);
// "error", "warning" or "note".
bool readSeverity(std::string_view name, Severity& severity);

// --select, --ignore and --severity on a companion's command line: their
// keys, added to its own options, and each one's value taken into `choice`
// (-1 to go on, or kExitUsage with the error said).
inline constexpr int kSelectOption = 900, kIgnoreOption = 901, kSeverityOption = 902;
void addChoiceOptions(std::vector<OwnOption>& options);
bool isChoiceOption(int key);
int takeChoiceOption(const char* program, int key, const char* value, FindingChoice& choice);

// ":LINE:COLUMN: SEVERITY: TEXT [CODE]\n", to follow the file's name, as
// compilers write them (column 1 for a finding about the whole block).
std::string warningLine(const Finding& finding);

// One finding of `file` as a JSON object (its schema is in the manual page).
nlohmann::ordered_json findingJson(std::string_view file, const Finding& finding);
nlohmann::ordered_json arcJson(const ArcCheck& arc);
nlohmann::ordered_json statsJson(const Stats& stats);

// The --stats summary of one file, lines each beginning with "FILE: ".
std::string statsText(std::string_view file, const Stats& stats);

// SARIF 2.1.0: the rules (one per code, in the order of Code, so a code's
// value is its rule's index), one result, one notification of a file that
// could not be read. Every text is UTF-8, part-program bytes and file names
// read as code page 866 unless they are well-formed UTF-8.
nlohmann::ordered_json sarifRules();
nlohmann::ordered_json sarifResult(std::string_view file, const Finding& finding);
nlohmann::ordered_json sarifNotification(std::string_view file, const std::string& failure);

}  // namespace kvadrix::check
