// The checker: the real conversion runs with its output going nowhere, and
// a few observers of it, each with one concern, read every record it writes
// and every block it reports and compare each block with what its text and
// geometry mean. They tell their findings through one sink, in the order
// they are called for each block.
#include "Check.h"

#include "ArcFindings.h"
#include "FindingSink.h"
#include "MachineFindings.h"
#include "MoveFindings.h"
#include "PathStats.h"
#include "TextFindings.h"

namespace kvadrix::check {

namespace {

constexpr char kTool[] = "CHECK";

}  // namespace

class Checker::State {
public:
    explicit State(const CheckJob& job)
        : sink(job), lines(sink), arcs(job, sink), text(sink, lines), arcFindings(job, sink, arcs), moves(sink),
          machine(job, sink) {}

    FindingSink sink;
    LineSplit lines;
    ArcMeasure arcs;
    TextFindings text;
    ArcFindings arcFindings;
    MoveFindings moves;
    MachineFindings machine;
    PathStats stats;
    // The order of a block's findings: a line split first, told before the
    // block's own arc is measured (it carries the arc of the block before
    // it on the same line, when both are arcs); then the text, the arc and
    // the figures beyond reach, the moves, the path on the machine.
    ObserverFanOut<LineSplit, ArcMeasure, TextFindings, ArcFindings, MoveFindings, MachineFindings, PathStats> parts{
        &lines, &arcs, &text, &arcFindings, &moves, &machine, &stats};
};

Checker::Checker(const CheckJob& job) : state_(std::make_unique<State>(job)) {}
Checker::~Checker() = default;
void Checker::typedRecordWritten(const Record& record) { state_->parts.typedRecordWritten(record); }
void Checker::blockStarting(const BlockReport& block) { state_->parts.blockStarting(block); }
void Checker::blockConverted(const BlockReport& block) { state_->parts.blockConverted(block); }

CheckResult Checker::finish() {
    CheckResult result;
    state_->sink.count(result);
    result.stats = state_->stats.finish();
    state_->machine.finish(result.stats);
    return result;
}

CheckResult checkProgram(const CheckJob& job) {
    Checker checker(job);
    ConversionJob conversion;
    conversion.input = job.input;
    conversion.inputText = job.inputText;
    conversion.machineNumber = job.machineNumber;
    conversion.toolName = kTool;
    conversion.observer = &checker;
    conversion.arcPointBudget = job.arcPointBudget;
    conversion.arcPointsAtStart = job.arcPointsAtStart;
    conversion.arcPointsPerBlock = job.arcPointsPerBlock;
    convert(conversion, job.legacyEdition);
    CheckResult result = checker.finish();
    result.readError = job.input != nullptr && std::ferror(job.input) != 0;
    return result;
}

}  // namespace kvadrix::check
