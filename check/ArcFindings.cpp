/*
 * Measures each arc block against the points the conversion wrote for it and words what is wrong
 * with it. ArcMeasure opens a measurement when a block starts, feeds it the point records, and
 * closes it into arc_ when the block is converted. ArcFindings reads that same arc_ through
 * measure_, so for each block ArcMeasure must be called first. The checks then run from the arc's
 * path to its radii, its reach and its Z, and last to the block's own end point.
 */
#include "ArcFindings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ArcAxes.h"

namespace kvadrix::check {

// ---- measuring

void ArcMeasure::typedRecordWritten(const Record& record) {
    if (!arcPoints_ || (record.kind != Record::Kind::kGoto && record.kind != Record::Kind::kFrom)) return;
    ++points_;
    if (measurable_) distance_.add({record.point.x, record.point.y});
}

void ArcMeasure::blockStarting(const BlockReport& block) {
    arcPoints_ = block.arc;
    points_ = 0;
    // measurable_ keeps its old value here, which nothing reads while arcPoints_ is false.
    if (!block.arc) return;
    ProgrammedArc arc{{block.start.x, block.start.y}, {block.end.x, block.end.y}, {block.centreX, block.centreY},
                      block.motionMode == kClockwise};
    // A NaN or an infinity would spoil the distances, so such an arc keeps its default sweep and
    // has its deviation marked unknown.
    measurable_ = std::isfinite(arc.start.x) && std::isfinite(arc.start.y) && std::isfinite(arc.end.x) &&
                  std::isfinite(arc.end.y) && std::isfinite(arc.centre.x) && std::isfinite(arc.centre.y);
    if (measurable_) distance_.begin(arc);
}

void ArcMeasure::blockConverted(const BlockReport& block) {
    arcPoints_ = false;
    if (block.arc) measure(block);
    // The sink gets a pointer to arc_ itself, which the next arc block overwrites; null keeps a
    // straight block's findings from carrying an earlier arc.
    sink_.setArc(block.arc ? &arc_ : nullptr);
}

void ArcMeasure::measure(const BlockReport& block) {
    ArcCheck& arc = arc_;
    // Starts from the defaults, so a sweep or deviation not set below is not left over from the
    // arc before.
    arc = ArcCheck{};
    arc.line = block.line;
    arc.start = block.start;
    arc.end = block.end;
    arc.centreX = block.centreX;
    arc.centreY = block.centreY;
    arc.startRadius = block.radius;
    arc.endRadius = std::hypot(block.end.x - block.centreX, block.end.y - block.centreY);
    arc.clockwise = block.motionMode == kClockwise;
    arc.refused = block.arcRefused;
    // The closing point is among the records counted, so 5 records make 4 points; with none, max
    // turns -1 into 0.
    arc.points = block.arcRefused ? 0 : std::max(0L, points_ - 1);
    // An arc past the point budget got none of its points here: its path is not measured.
    arc.deviationKnown = measurable_ && block.skippedArcPoints == 0;
    if (measurable_) arc.sweep = distance_.sweep();
    if (arc.deviationKnown) {
        // The end must go in before finish closes the polyline; a refused arc does not move, so
        // its path stays at the start.
        if (!block.arcRefused) distance_.add({block.end.x, block.end.y});
        arc.deviation = distance_.finish(&arc.deviationKnown);
    }
    if (job_.onArc) job_.onArc(arc);
}

// ---- the findings

namespace {

// How far the programmed arc strays from its chord, the whole of its path
// when it gets no points: a short arc within the tolerance is cut right.
double chordDistance(const ArcCheck& arc) { return arc.startRadius * (1 - std::cos(arc.sweep / 2)); }

// Whether --fix splits the arc into quarters, and why not.
const char* fixText(const BlockReport& block, const ArcCheck& arc) {
    // Tested first: cutting at the axes cannot bring an end back onto the circle, whatever words
    // the block holds.
    if (std::fabs(arc.endRadius - arc.startRadius) > kRadiusLimit) {
        return "--fix ее не разбивает: конец не на окружности, центр надо исправить вручную";
    }
    const ReadBlock& read = *block.read;
    if (!(read.x().present() || read.y().present()) || block.centreSet == CentreSet::kCarried) {
        return "--fix ее не разбивает: в блоке нет своих X или Y и I или J";
    }
    return "разбиение на четверти по осям исправляет это (--fix так и делает, если перевод копии это подтверждает)";
}

}  // namespace

void ArcFindings::blockConverted(const BlockReport& block) {
    // measure_.arc() still holds the last arc after a straight block, so only an arc block may
    // read it.
    if (block.arc) checkArc(block, measure_.arc());
    if (block.moved) checkReach(block);
}

void ArcFindings::checkArc(const BlockReport& block, const ArcCheck& arc) {
    const char g = letterChar(Letter::kG);
    const int mode = block.motionMode;
    // A refused circle is one fault: one error, the path's distance from the circle in it.
    if (arc.refused) {
        std::string& text = sink_.start(block, Code::kArcRefused, {0, arc.deviationKnown ? arc.deviation : 0});
        append(text, "окружность целиком (конец совпадает с началом): kvadrix не выводит дугу ", g, mode,
               " и предупреждает, что файл использовать нельзя");
        if (arc.deviationKnown) append(text, "; путь отходит от запрограммированного на ", Fixed{arc.deviation});
        append(text, "; ", fixText(block, arc));
        sink_.tell();
    }
    if (block.positioning == kRapidPosition) {
        sink_.add(block, Code::kPositioningArc, {}, "блок с G0 или G90 выполняется как дуга ", g, mode,
                  ", а не ускоренным ходом");
    }
    bool ownI = block.read->i().present(), ownJ = block.read->j().present();
    if (!ownI || !ownJ) {
        sink_.add(block, Code::kCentreCarried, {}, "в блоке дуги нет ",
                  !ownI && !ownJ ? "слов I и J" : !ownI ? "слова I" : "слова J", ": центр взят из прежних блоков");
    }
    // These run for a refused circle too; checkDeviation leaves at once, while the radii and the
    // reach are still compared.
    checkDeviation(block, arc);
    checkRadius(block, arc);
    checkArcReach(block, arc);
    if (!arc.refused && block.start.z != block.end.z) {
        sink_.add(block, Code::kHelix, {columnOf(block.read->z().span)}, "в блоке дуги меняется Z (с ",
                  Fixed{block.start.z}, " до ", Fixed{block.end.z}, "): все точки дуги выводятся на Z",
                  Fixed{block.end.z},
                  ", винтовая линия становится ступенькой в начале дуги; задайте Z отдельным блоком");
    }
}

// The path against the programmed arc: its sweep and the axes it crosses
// say why it strays.
void ArcFindings::checkDeviation(const BlockReport& block, const ArcCheck& arc) {
    // Written as a negated > so that a NaN deviation leaves here too; a deviation exactly at the
    // limit passes.
    if (arc.refused || !arc.deviationKnown || !(arc.deviation > kDeviationLimit)) return;
    std::string& text = sink_.start(block, Code::kArcDeviation, {0, arc.deviation});
    append(text, "дуга ", letterChar(Letter::kG), int(block.motionMode), " на ", Fixed{arc.sweep * 180 / std::numbers::pi, 1},
           "°");
    // Becomes a comma after the first axis, and stays unused when none is crossed.
    // Counter-clockwise from 45 to 200 degrees the sweep is 155, +Y lies 45 along and -X 135, so
    // the text names +Y, -X; clockwise from 200 to 45 it names them in the same order, as the axes
    // go by angle.
    const char* separator = " через оси ";
    forEachAxisCrossed(arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise, [&](AxisCrossing c) {
        append(text, separator, kAxisNames[int(c.axis)]);
        separator = ", ";
    });
    append(text, ": путь отходит от запрограммированного на ");
    append(text, Fixed{arc.deviation}, " (допустимо ", kDeviationText, "); ", fixText(block, arc));
    sink_.tell();
}

// The radii at the ends, and a circle too small or an arc too flat for points.
void ArcFindings::checkRadius(const BlockReport& block, const ArcCheck& arc) {
    double difference = std::fabs(arc.endRadius - arc.startRadius);
    if (difference > kRadiusLimit) {
        sink_.add(block, Code::kRadiusMismatch, {0, difference}, "радиус в конце ", Fixed{arc.endRadius}, " и в начале ",
                  Fixed{arc.startRadius}, " различаются на ", Fixed{difference}, " (допустимо ", kRadiusText, ")");
    }
    if (!arc.refused && arc.startRadius < kSmallestRadius) {
        sink_.add(block, Code::kNoPoints, Severity::kWarning, {0, arc.startRadius}, "радиус дуги ", Fixed{arc.startRadius},
                  " меньше ", kSmallestRadiusText, ": точек нет");
    } else if (!arc.refused && arc.deviationKnown && arc.startRadius >= kPointlessRadius && arc.points == 0 &&
               chordDistance(arc) > kDeviationLimit) {
        // The error is for an arc whose missing points matter: radius 10 over a quarter turn
        // strays 10 * (1 - cos 45°) = 2.93 from its chord. A radius under kPointlessRadius, or a
        // stray within the limit, does not get this error.
        sink_.add(block, Code::kNoPoints, Severity::kError, {0, arc.startRadius}, "дуга радиуса ", Fixed{arc.startRadius},
                  " не получила ни одной точки");
    }
}

void ArcFindings::checkArcReach(const BlockReport& block, const ArcCheck& arc) {
    if (arc.startRadius > kReachLimit) {
        sink_.add(block, Code::kOutOfReach, {0, arc.startRadius}, "радиус дуги ", Fixed{arc.startRadius}, " больше ",
                  kReachText);
    }
    if (std::fabs(arc.centreX) > kReachLimit || std::fabs(arc.centreY) > kReachLimit) {
        // One finding covers both coordinates, and X is the one named when both are too far.
        double far = std::fabs(arc.centreX) > kReachLimit ? arc.centreX : arc.centreY;
        sink_.add(block, Code::kOutOfReach, {0, far}, "центр дуги ", Fixed{far}, " дальше ", kReachText);
    }
    // Tested before the arc's own limit, so that an arc that ran out of the shared points is not
    // also reported against arcPointBudget.
    if (block.arcPointsSpent) {
        sink_.add(block, Code::kOutOfReach, {0, block.skippedArcPoints}, "дуга выводит ", Fixed{block.skippedArcPoints, 0},
                  " точек, а проверка дает всем дугам файла вместе не больше ", kPointsAtStartText, " точек и по ",
                  kPointsPerBlockText, " на блок: ее путь не проверен");
    } else if (block.skippedArcPoints > 0) {
        sink_.add(block, Code::kOutOfReach, {0, block.skippedArcPoints}, "дуга выводит ", Fixed{block.skippedArcPoints, 0},
                  " точек, больше ", Fixed{job_.arcPointBudget, 0}, ": ее путь не проверен");
    }
}

// The first coordinate of the block's end beyond the machine's reach.
void ArcFindings::checkReach(const BlockReport& block) {
    const Letter axes[] = {Letter::kX, Letter::kY, Letter::kZ};
    double values[] = {block.end.x, block.end.y, block.end.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(values[axis]) > kReachLimit) {
            sink_.add(block, Code::kOutOfReach, {0, values[axis]}, "координата ", letterChar(axes[axis]), " ",
                      Fixed{values[axis]}, " больше ", kReachText, " по модулю");
            // One finding a block is enough: X beyond reach hides Y and Z.
            return;
        }
    }
}

}  // namespace kvadrix::check
