// What kvadrix-check prints: a finding as a compiler's warning line, the
// findings and figures as JSON, the --stats summary. All texts are UTF-8;
// the program turns them into its console's encoding.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Check.h"

namespace kvadrix::check {

// ":LINE: warning: TEXT [CODE]\n", to follow the file's name.
std::string warningLine(const Finding& finding);

// One finding of `file` as a JSON object (its schema is in the manual page).
nlohmann::ordered_json findingJson(std::string_view file, const Finding& finding);
nlohmann::ordered_json arcJson(const ArcCheck& arc);
nlohmann::ordered_json statsJson(const Stats& stats);

// The --stats summary of one file, lines each beginning with "FILE: ".
std::string statsText(std::string_view file, const Stats& stats);

// Part-program bytes as UTF-8: a text that is UTF-8 already stays as it is,
// any other is read as code page 866.
std::string textAsUtf8(std::string_view bytes);

}  // namespace kvadrix::check
