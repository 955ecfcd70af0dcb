// kvadrix-check as a library: the blocks of a part program whose path will
// not be what it means, found by running the real conversion of either
// edition and comparing what each block produced with exact geometry.
//
// Use:
//
//     kvadrix::check::CheckJob job;
//     job.input = file;                 // the part program, read to its end
//     job.machineNumber = 1;            // as the operator would type it
//     job.legacyEdition = false;        // kvadrix (false) or kvadrix-legacy (true)
//     job.onFinding = [](const kvadrix::check::Finding& f) { ... };
//     kvadrix::check::CheckResult result = kvadrix::check::checkProgram(job);
//     if (result.readError) ...         // the input could not be read to its end
//
// Findings arrive through the callback in line order while the program is
// checked; nothing is kept once it returns, so memory does not grow with the
// program. `onArc`, when set, is told the figures of every arc block, with
// or without a finding (a mender or a review page can use them). The
// conversion writes no output and composes no record text: the checker
// takes the records' numbers only.
//
// A program that runs a conversion of its own (a review page that draws the
// path) checks it on the way, beside its own observer:
//
//     kvadrix::check::Checker checker(job);   // job.input is not used
//     kvadrix::ObserverFanOut both(&checker, &page);
//     conversion.observer = &both;
//     conversion.arcPointBudget = kvadrix::check::kPointsLimit;  // as checkProgram converts
//     kvadrix::convert(conversion, legacy);
//     kvadrix::check::CheckResult result = checker.finish();
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Codes.h"
#include "Conversion.h"
#include "MachiningTime.h"

namespace kvadrix::machine {
struct MachineSetup;
}

namespace kvadrix::check {

// An arc block: what was programmed and what the conversion made of it.
struct ArcCheck {
    long line = 0;
    Position start;             // the arc's start point (where the move starts)
    Position end;               // the programmed end point
    double centreX = 0, centreY = 0;  // the centre the machine reads
    double startRadius = 0;     // start point to centre
    double endRadius = 0;       // end point to centre
    bool clockwise = false;     // G2 (true) or G3
    double sweep = 0;           // programmed sweep in radians, (0, 2*pi]; 2*pi when end == start
    bool refused = false;       // the conversion wrote nothing (a whole circle)
    long points = 0;            // approximation points written before the closing point
    // Largest distance from any point of either path to the other, in the XY
    // plane: the programmed arc against the polyline from the start point
    // through the block's GOTO/ points to where the conversion leaves the
    // position (for a refused arc, the start point alone).
    double deviation = 0;
    bool deviationKnown = true;  // false for a circle too large to measure (out of reach anyway)
};

// A change of one line that would answer a finding: the line's whole text
// as it would read (part-program bytes, without its line end).
struct FindingFix {
    std::string description;  // what it does, in Russian (UTF-8)
    long line = 0;
    std::string text;
};

struct Finding {
    long line = 0;              // the part program's line, from 1
    Code code = Code::kArcDeviation;
    Severity severity = Severity::kWarning;
    std::string text;           // what is wrong, in Russian, UTF-8
    std::string block;          // the block's text as read, its line end included (part-program bytes)
    int column = 0;             // 1-based place in `block` of the character at fault; 0 for the whole block
    double value = 0;           // the figure at fault: deviation, radius difference, coordinate, ...
    std::optional<ArcCheck> arc;  // set for every finding about an arc block
    // A finding told once for several lines that repeat its fact: how many
    // lines besides its own, and the first of them.
    long moreLines = 0;
    std::vector<long> moreAt;
    std::vector<FindingFix> fixes;  // changes that would answer it, for a reader to choose from
};

// What the conversion wrote and where the path goes, for --stats.
struct Stats {
    long blocks = 0;            // blocks read (a split line counts once per block)
    long feedRecords = 0, fromRecords = 0, gotoRecords = 0, surfaceRecords = 0;
    long otherRecords = 0;      // header, TOOLNO/, FINI
    bool hasExtent = false;     // false when no point was written
    Position minimum, maximum;  // of every FROM/ and GOTO/ point, arcs included
    double cuttingLength = 0;   // along the path, positioning moves excepted
    double positioningLength = 0;  // blocks holding G0 or G90
    double cuttingMinutes = 0;  // sum of length / F over cutting moves with a feed
    double lengthWithoutFeed = 0;  // cutting length before the first F word
    // The time on the machine (CheckJob::machineTime): each move's own time
    // and the running times are left out, the sections' lines added.
    bool timed = false;
    machine::MachiningTime machineTime;
    struct SectionLines {
        long first = 0, last = 0;  // the lines of a section's first and last moves
    };
    std::vector<SectionLines> sectionLines;  // one per machineTime.sections
};

struct CheckResult {
    long findings = 0;          // all of them: errors + warnings + notes
    long errors = 0, warnings = 0, notes = 0;
    bool readError = false;     // the input failed before its end
    Stats stats;
};

struct CheckJob {
    std::FILE* input = nullptr;
    std::string_view inputText;  // the program held whole, read when input is null
    int machineNumber = 1;
    bool legacyEdition = false;
    std::function<void(const Finding&)> onFinding;  // required
    std::function<void(const ArcCheck&)> onArc;     // optional
    // An arc that calls for more points gets none and is out of reach; a
    // fuzzer takes fewer to stay quick.
    double arcPointBudget = kPointsLimit;
    double arcPointsAtStart = kPointsAtStart;  // what the arcs get together (ConversionJob)
    double arcPointsPerBlock = kPointsPerBlock;
    // The machine, stock and tool that the travel, stock and safe-Z findings
    // and the time take their values from; none: no value is set.
    const machine::MachineSetup* machine = nullptr;
    bool machineTime = false;  // figure the time on the machine into Stats (keeps every move until the end)
};

CheckResult checkProgram(const CheckJob& job);

// The checker as an observer of a conversion its caller runs (above). The
// conversion must take kPointsLimit as its arcPointBudget.
class Checker final : public BlockObserver {
public:
    explicit Checker(const CheckJob& job);
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void typedRecordWritten(const Record& record) override;
    void blockStarting(const BlockReport& block) override;
    void blockConverted(const BlockReport& block) override;
    bool wantsRecordText() const override { return false; }  // the numbers are all it reads
    // After the conversion.
    CheckResult finish();

private:
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace kvadrix::check
