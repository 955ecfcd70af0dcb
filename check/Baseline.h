// Findings accepted beside a part program, never in it (the program goes to
// the machine as it is): a baseline file that kvadrix-check writes and reads
// back. A finding is accepted by its file's name, its code and its line's own
// text, so that lines added or removed elsewhere keep it accepted; a line
// accepted once accepts one finding of that code on one line of that text.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "Check.h"

namespace kvadrix::check {

class Baseline {
public:
    // Reads a baseline file. False, errno set (EINVAL for a file that is not
    // one), when it cannot be read.
    bool read(const std::string& name);

    // Accepts `finding` of `file` against the baseline: true, and that entry
    // used up, when the baseline holds it.
    bool accepts(const std::string& file, const Finding& finding);

    // Notes `finding` of `file` for write.
    void add(const std::string& file, const Finding& finding);
    // The baseline as its file holds it: a JSON document, UTF-8, one entry a line.
    std::string text() const;

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // file, code, the line's text
    static Key keyOf(const std::string& file, const Finding& finding);
    std::map<Key, long> entries_;  // how many findings each key accepts
};

}  // namespace kvadrix::check
