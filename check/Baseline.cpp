/*
 * Keeps accepted findings as a count for each key of file, code and line text. read and add raise
 * the counts, accepts spends them one at a time, and text writes one entry for each acceptance
 * left, in the form read takes back.
 */
#include "Baseline.h"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "Encoding.h"
#include "InputFile.h"

namespace kvadrix::check {

namespace {

constexpr char kFormat[] = "kvadrix-check baseline";

// The block's text without its line end, as UTF-8 (part-program bytes read
// as code page 866 unless they are UTF-8), so the file is JSON whatever the program.
std::string lineText(const Finding& finding) {
    // CR and LF both go, so a change of line ends does not alter the key.
    std::string text = finding.block;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return encoding::toUtf8(text);
}

}  // namespace

Baseline::Key Baseline::keyOf(const std::string& file, const Finding& finding) {
    return {encoding::toUtf8(file), codeName(finding.code), lineText(finding)};
}

bool Baseline::read(const std::string& name) {
    std::string text;
    if (!readWholeFile(name, text, kWholeFileLimit)) return false;
    // With exceptions off, text that is no JSON gives a discarded value, which fails is_object
    // below.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || document.value("format", "") != kFormat || !document["accepted"].is_array()) {
        errno = EINVAL;
        return false;
    }
    for (const nlohmann::json& entry : document["accepted"]) {
        if (!entry.is_object() || !entry["file"].is_string() || !entry["code"].is_string() || !entry["line"].is_string()) {
            errno = EINVAL;
            return false;
        }
        // Equal entries add up: two of them accept two findings.
        ++entries_[{entry["file"].get<std::string>(), entry["code"].get<std::string>(), entry["line"].get<std::string>()}];
    }
    return true;
}

bool Baseline::accepts(const std::string& file, const Finding& finding) {
    auto entry = entries_.find(keyOf(file, finding));
    // A used-up key stays in the map with a count of 0.
    if (entry == entries_.end() || entry->second == 0) return false;
    --entry->second;
    return true;
}

void Baseline::add(const std::string& file, const Finding& finding) { ++entries_[keyOf(file, finding)]; }

std::string Baseline::text() const {
    std::string text = std::string("{\"format\": \"") + kFormat + "\", \"accepted\": [";
    // The separator goes before each entry, so no comma follows the last one.
    const char* separator = "\n";
    for (const auto& [key, count] : entries_) {
        const auto& [file, code, line] = key;
        nlohmann::json entry = {{"file", file}, {"code", code}, {"line", line}};
        for (long k = 0; k < count; ++k) {
            text += separator + ("  " + entry.dump());
            separator = ",\n";
        }
    }
    return text + "\n]}\n";
}

}  // namespace kvadrix::check
