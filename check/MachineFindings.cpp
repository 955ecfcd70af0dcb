#include "MachineFindings.h"

namespace kvadrix::check {

namespace {

const words::Word& axisWord(const ReadBlock& read, int axis) {
    return (axis == machine::kX ? read.x() : axis == machine::kY ? read.y() : read.z()).span;
}

}  // namespace

MachineFindings::MachineFindings(const CheckJob& job, FindingSink& sink) : sink_(sink) {
    machine_.number = job.machineNumber;
    if (job.machine != nullptr) {
        machine_ = job.machine->machine;
        stock_ = job.machine->stock;
        if (job.machine->tool) tool_ = job.machine->tool->name;
    }
    if (job.machineTime) tally_.emplace(machine_);
    move_.tool = tool_;
}

// The path is the records' points as written (the words' single precision
// included), each move starting at the point before it.
void MachineFindings::typedRecordWritten(const Record& record) {
    if (record.kind == Record::Kind::kGoto) {
        move_.path.push_back(record.point);
    } else if (record.kind == Record::Kind::kFrom) {
        move_.path.assign(1, record.point);
        from_ = true;
    } else if (record.kind == Record::Kind::kFeed) {
        feed_ = record.feed;
    }
}

void MachineFindings::blockStarting(const BlockReport& block) {
    move_.path.clear();
    if (hasPoint_) move_.path.push_back(lastPoint_);
    move_.positioning = block.positioning == kRapidPosition;
    move_.line = block.line;
    from_ = false;
}

void MachineFindings::blockConverted(const BlockReport& block) {
    if (move_.path.empty()) return;
    lastPoint_ = move_.path.back();
    hasPoint_ = true;
    if (from_) checkTravel(block);  // where the tool starts
    if (move_.path.size() < 2) return;  // passed over: no move
    move_.feed = feed_;
    checkTravel(block);
    checkStock(block);
    checkSafeZ(block);
    if (tally_) tally_->add(move_);
}

// A move's start is the end of the one before it, told there; the point of
// FROM/ (where the tool starts, a path of one point) is told with its block.
void MachineFindings::checkTravel(const BlockReport& block) {
    machine::TravelCheck check = machine::outOfTravel(move_, machine_);
    for (const machine::TravelExcess& excess : check.excesses) {
        if (excess.point == 0 && move_.path.size() > 1) continue;
        double limit = *(excess.above ? machine_.travel[excess.axis].max : machine_.travel[excess.axis].min);
        double at = machine::coordinate(move_.path[excess.point], excess.axis);
        bool end = excess.point + 1 == move_.path.size() && move_.path.size() > 1;
        char letter = machine::kAxisLetters[excess.axis];
        sink_.add(block, Code::kOutOfTravel, {end ? columnOf(axisWord(*block.read, excess.axis)) : 0, excess.by},
                  "путь выходит за ", excess.above ? "верхнюю" : "нижнюю", " границу хода по ", letter, " (", letter,
                  Fixed{limit}, ") на ", Fixed{excess.by}, ": ", end ? "конец хода " : excess.point == 0 ? "начальная точка " : "точка дуги ",
                  letter, Fixed{at});
    }
}

namespace {

// A positioning move straight up leaves by the way the tool came in: a retract, not a move into the stock.
bool retracts(const machine::Move& move) {
    return machine::distanceXY(move.start(), move.end()) <= machine::kPositionTolerance && move.end().z >= move.start().z;
}

}  // namespace

void MachineFindings::checkStock(const BlockReport& block) {
    if (!stock_) return;
    if (auto enter = retracts(move_) ? std::nullopt : machine::positioningIntoStock(move_, *stock_)) {
        // A move down through the top enters a tolerance below it: it is told at the top.
        double z = enter->z >= stock_->top() - 2 * machine::kPositionTolerance ? stock_->top() : enter->z;
        sink_.add(block, Code::kRapidIntoStock, {0, z}, "ход позиционирования входит в заготовку ниже ее верха Z",
                  Fixed{stock_->top()}, " в точке X", Fixed{enter->x}, " Y", Fixed{enter->y}, " Z", Fixed{z});
    }
    if (auto below = machine::cutBelowStock(move_, *stock_)) {
        sink_.add(block, Code::kCutBelowStock, {columnOf(block.read->z().span), *below},
                  "рабочий ход ниже дна заготовки Z", Fixed{stock_->bottom()}, " на ", Fixed{*below});
    }
}

void MachineFindings::checkSafeZ(const BlockReport& block) {
    machine::SafeZCheck check = machine::positioningBelowSafeZ(move_, machine_);
    if (!check.lowest) return;
    sink_.add(block, Code::kRapidBelowSafeZ, {0, *check.lowest}, "ход позиционирования по X, Y ниже безопасной высоты Z",
              Fixed{*machine_.safeZ}, ": на Z", Fixed{*check.lowest});
}

void MachineFindings::finish(Stats& stats) {
    if (!tally_) return;
    stats.timed = true;
    stats.machineTime = tally_->sums();
    for (const auto& [first, last] : tally_->sectionLines()) stats.sectionLines.push_back({first, last});
    // The tools' names point into the job's setup, which outlives the result.
}

}  // namespace kvadrix::check
