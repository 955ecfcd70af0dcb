#include "MendHarness.h"

#include <algorithm>
#include <map>
#include <set>

#include "Fix.h"
#include "Proof.h"

namespace kvadrix::fuzz {

namespace {

// The original lines whose text the copy changed.
std::set<long> changedLines(const check::FixResult& fix) {
    std::map<long, std::string> mended;
    auto bytes = [](const check::Line& line) {
        return std::string(line.text) + std::string(check::lineEndText(line.end)) + "|";
    };
    for (const check::Line& line : fix.mended.lines) mended[line.origin] += bytes(line);
    std::set<long> changed;
    for (std::size_t i = 0; i < fix.original.lines.size(); ++i) {
        const check::Line& line = fix.original.lines[i];
        if (mended[long(i) + 1] != bytes(line)) changed.insert(long(i) + 1);
    }
    return changed;
}

}  // namespace

std::string mendInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    int machine = 1 + data[0] % 3;
    bool legacy = data[0] / 3 % 2 == 1;
    std::string program(reinterpret_cast<const char*>(data + 1), size - 1);

    check::FixResult fix = check::fixProgram(program, machine, legacy);
    std::string copy = check::joinLines(fix.mended);

    check::MendKinds kinds;
    std::set<long> noted;
    for (const check::MendNote& note : fix.mends()) {
        kinds.add(note.line, check::codeRow(note.code).mend);
        noted.insert(note.line);
    }
    // The text is mended first and the moves on the text as mended, and a
    // pass that mended something is followed by another on its copy, each
    // proved on its own. Where one pass did all and no line has mends of both
    // stages, one proof against the program as written holds them all.
    constexpr unsigned kTextKinds = check::kCarriageReturnEnd | check::kLineFitted | check::kCommentLetter;
    bool stagesApart = true;
    kinds.forEach([&](long, unsigned kind) { stagesApart = stagesApart && !((kind & kTextKinds) && (kind & ~kTextKinds)); });
    check::ProofJob job{&fix.original, &fix.mended, &kinds, machine, legacy};
    if (fix.passes == 1 && stagesApart && !kinds.empty() && !check::unprovenMends(job).empty())
        return "a kept mend does not hold its proof";
    std::set<long> changed = changedLines(fix);
    for (long line : changed)
        if (noted.count(line) == 0) return "line " + std::to_string(line) + " changed without a note";
    for (long line : noted)
        if (changed.count(line) == 0) return "line " + std::to_string(line) + " has a note but did not change";
    if (fix.conversions > check::kMostConversions) return "the fix cost more conversions than it may";
    // A fix cut short by its conversions may be taken further on its copy.
    if (!fix.cutShort && check::joinLines(check::fixProgram(copy, machine, legacy).mended) != copy)
        return "mending the copy changes it";
    return {};
}

}  // namespace kvadrix::fuzz
