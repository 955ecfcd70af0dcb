// kvadrix-check --fix: the corrected copy of a part program. The checker
// finds what the conversion will not do as meant; each round mends what it
// can and checks the result again, until a round mends nothing more, and
// every mend is kept only when a conversion of the copy proves it.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Mend.h"
#include "Proof.h"

namespace kvadrix::check {

// The most conversions of the whole program that a fix costs: checks of
// the copy (of the program as written, after each round of mends, and of
// the copy for the report) and the two conversions of each proof. A copy
// that would mend further is left at its last proved state, its unproved
// mends undone with a note that says why.
inline constexpr int kMostConversions = 40;

// Why a mend was left undone: its words would not fit the block, the
// conversion of the copy did not prove it.
inline constexpr char kTooLong[] = "с добавленными словами строка не уместилась бы в один блок";
inline constexpr char kUnproven[] = "перевод исправленной копии не подтвердил правку: строка оставлена как есть";

// A mend made, or one left undone, at a line of the program as written.
struct MendNote {
    long line = 0;
    Code code = Code::kArcDeviation;  // the finding it answers
    std::string_view text;            // what was done, or why not (Russian, UTF-8); kept by the FixResult
};

// Every mend kept was proved by converting the copy: a split arc's pieces
// follow the arc the line programs, a G1 line is the one straight move it
// was meant to be, and every other line starts where it did and converts
// to the records it had.
struct FixResult {
    Program original, mended;         // each line knows the original line it came from
    MendKinds kinds;                  // the mends kept, by line of the original
    std::vector<MendNote> refused;    // findings left as they are although a mend exists for them, and why
    std::vector<Finding> remaining;   // the mended program's findings, at their original lines
    long mendedFindings = 0;          // the original program's findings that are gone
    int passes = 1;                   // passes over the program that mended something (each proved on its own)
    int conversions = 0;              // what the fix cost, at most kMostConversions
    bool cutShort = false;            // the conversions ran out before the copy mended no further
    std::shared_ptr<const std::set<std::string>> reasons;  // the texts of `refused`

    // What was done to each changed line, in line order: a note for each kind
    // of mend of each line.
    void forEachMend(const std::function<void(const MendNote&)>& visit) const;
    std::vector<MendNote> mends() const;
    bool changed() const { return joinLines(original) != joinLines(mended); }
};

FixResult fixProgram(std::string program, int machineNumber, bool legacyEdition);

// A finding's text when the mend of its line was left undone: "не исправлено: TEXT; WHY".
std::string undoneText(std::string_view findingText, std::string_view why);

// What --fix would do about each finding of the program as written, for a
// report that does not mend: a mend it kept is a fix of the finding (its
// line's text as the copy has it), a mend it left undone is said in the
// finding's text with the reason.
class MendTeller {
public:
    explicit MendTeller(const FixResult& fix);
    void tell(Finding& finding) const;

private:
    std::string mendedText(long line) const;

    const FixResult& fix_;
    std::vector<std::size_t> firstMended_;  // by line of the original from 1: its first line in the copy
};

// The findings of a part program held in memory, in line order.
std::vector<Finding> findingsOf(std::string_view program, int machineNumber, bool legacyEdition);

// Where the corrected copy goes by default: "_fix" before the extension of
// the file's name ("PART.UP" gives "PART_fix.UP", "PART" gives "PART_fix").
std::string fixedName(const std::string& path);

}  // namespace kvadrix::check
