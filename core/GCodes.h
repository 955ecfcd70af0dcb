// The G codes: what each one does on these machines, and what it means to a
// part program written for another controller. One row a code, for every
// code the conversion acts on and every common code it reads past.
//
// A G word is read for the leading integer of its value (G91.1 is read as
// G91, G59.1 as G59), so what a code does here is decided by its number
// alone; the rows with a decimal tell what the written code means elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace kvadrix {

// Values of a block's motion mode, set by G1, G2 and G3 and kept from block to block.
enum MotionMode : int { kLinear = 1, kClockwise = 2, kCounterClockwise = 3 };

// Values of a block's positioning code, set by G58, G0 and G90.
enum Positioning : int {
    kNoPositioning = 0,
    kHoldPosition = 1,   // G58: the block moves nothing
    kRapidPosition = 2,  // G0 or G90: no move to the origin on machine 1
};

// What a G code does on these machines.
enum class GEffect : unsigned char {
    kReadPast,     // read, and nothing changes
    kMotionMode,   // sets the motion mode (G1, G2, G3)
    kPositioning,  // marks the block as positioning (G0, G90)
    kDwell,        // a dwell: the block moves nothing and its X is undone (G4)
    kHold,         // the block moves nothing, its coordinates are taken (G58)
};

// How much a code matters where a program means it otherwise: an error
// where the path differs, a warning where it may, a note where it is harmless.
enum class SeverityHint : unsigned char { kError, kWarning, kNote };

// The number a G word without one acts with when no G word before it in its
// block had one: it acts as G0.
inline constexpr int kUnwrittenGNumber = 0;

// A code as written: G59.1 is {59, 1}; a code without a decimal has -1.
struct GCode {
    int number = 0;
    int decimal = -1;
    constexpr bool operator==(const GCode&) const = default;
};

struct GCodeRow {
    GCode code;
    GEffect here = GEffect::kReadPast;
    int sets = 0;  // kMotionMode: the MotionMode; kPositioning, kHold: the Positioning; else 0
    SeverityHint hint = SeverityHint::kNote;
    bool toldUnread = false;      // kvadrix-check names it as a code it reads past (unread-code)
    const char* elsewhere = "";   // what it means to a program, in Russian (UTF-8)
    const char* instead = "";     // what these machines do instead, where that matters; empty where not
    // A block of it that holds X, Y or Z moves there here, where elsewhere it
    // does not move there at all (it sets an offset, probes, goes home by way
    // of the point): an error then, whatever `hint` says of the code alone.
    bool movesWhereItShouldNot = false;
};

inline constexpr GCodeRow kGCodes[] = {
    // --- acted on
    {{0}, GEffect::kPositioning, kRapidPosition, SeverityHint::kWarning, false, "ускоренный ход",
     "ход в действующем режиме G1, G2 или G3, на станке 1 ход в X0 Y0 Z0 пропускается"},
    {{1}, GEffect::kMotionMode, kLinear, SeverityHint::kNote, false, "линейный ход", ""},
    {{2}, GEffect::kMotionMode, kClockwise, SeverityHint::kNote, false, "дуга по часовой стрелке", ""},
    {{3}, GEffect::kMotionMode, kCounterClockwise, SeverityHint::kNote, false, "дуга против часовой стрелки", ""},
    {{4}, GEffect::kDwell, 0, SeverityHint::kNote, false, "пауза",
     "блок ничего не выводит, его X не меняет положения"},
    {{58}, GEffect::kHold, kHoldPosition, SeverityHint::kError, false, "пятая система координат детали",
     "блок ничего не выводит, а его координаты становятся текущим положением"},
    {{90}, GEffect::kPositioning, kRapidPosition, SeverityHint::kWarning, false, "абсолютные размеры",
     "код позиционирования, как G0: координаты и так всегда абсолютные"},
    // --- read past: the path as written
    {{5, 1}, GEffect::kReadPast, 0, SeverityHint::kError, false, "сплайн", "блок - один ход в его конечную точку"},
    {{7}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "токарный станок: X задает диаметр",
     "X читается как записан"},
    {{8}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "токарный станок: X задает радиус", ""},
    {{10}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "запись смещений (G10 L2, L20)",
     "смещения не записываются, блок - ход в его координаты", true},
    {{12}, GEffect::kReadPast, 0, SeverityHint::kError, false, "круговой карман по часовой стрелке",
     "ходы кармана не выводятся"},
    {{13}, GEffect::kReadPast, 0, SeverityHint::kError, false, "круговой карман против часовой стрелки",
     "ходы кармана не выводятся"},
    {{15}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "отмена полярных координат", ""},
    {{16}, GEffect::kReadPast, 0, SeverityHint::kError, false, "полярные координаты",
     "X и Y читаются как декартовы координаты"},
    {{17}, GEffect::kReadPast, 0, SeverityHint::kNote, true, "плоскость XY", ""},
    {{18}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "плоскость XZ", "дуги в ней читаются как дуги в XY"},
    {{19}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "плоскость YZ", "дуги в ней читаются как дуги в XY"},
    {{20}, GEffect::kReadPast, 0, SeverityHint::kError, true, "размеры в дюймах", "числа выводятся как записаны"},
    {{21}, GEffect::kReadPast, 0, SeverityHint::kNote, true, "размеры в миллиметрах", ""},
    {{28}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "возврат в исходную точку станка",
     "блок - ход в его координаты", true},
    {{30}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "возврат во вторую исходную точку",
     "блок - ход в его координаты", true},
    {{33}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "нарезание резьбы резцом",
     "блок - ход в его координаты с подачей F в минуту, а не на оборот"},
    {{33, 1}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "жесткое нарезание резьбы метчиком",
     "блок - ход в его координаты", true},
    {{38, 2}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "измерение щупом до касания",
     "блок - ход в его координаты", true},
    {{38, 3}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "измерение щупом до касания",
     "блок - ход в его координаты", true},
    {{38, 4}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "измерение щупом до отрыва",
     "блок - ход в его координаты", true},
    {{38, 5}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "измерение щупом до отрыва",
     "блок - ход в его координаты", true},
    {{40}, GEffect::kReadPast, 0, SeverityHint::kNote, true, "отмена коррекции на радиус", ""},
    {{41}, GEffect::kReadPast, 0, SeverityHint::kError, true, "коррекция на радиус инструмента",
     "выводится путь, как записан, а не путь центра инструмента"},
    {{42}, GEffect::kReadPast, 0, SeverityHint::kError, true, "коррекция на радиус инструмента",
     "выводится путь, как записан, а не путь центра инструмента"},
    {{43}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "коррекция на длину инструмента",
     "Z выводится как записан"},
    {{49}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "отмена коррекции на длину", ""},
    {{50}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "отмена масштабирования", ""},
    {{51}, GEffect::kReadPast, 0, SeverityHint::kError, false, "масштабирование", "размеры выводятся как записаны", true},
    {{53}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "координаты станка",
     "координаты читаются как координаты детали", true},
    {{54}, GEffect::kReadPast, 0, SeverityHint::kNote, true, "первая система координат детали", ""},
    {{55}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "другая система координат детали",
     "ее смещение не учитывается"},
    {{56}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "другая система координат детали",
     "ее смещение не учитывается"},
    {{57}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "другая система координат детали",
     "ее смещение не учитывается"},
    {{59}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "другая система координат детали",
     "ее смещение не учитывается"},
    {{59, 1}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "другая система координат детали",
     "читается как G59, ее смещение не учитывается"},
    {{59, 2}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "другая система координат детали",
     "читается как G59, ее смещение не учитывается"},
    {{59, 3}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "другая система координат детали",
     "читается как G59, ее смещение не учитывается"},
    {{61}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "точная остановка в конце каждого хода", ""},
    {{64}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "непрерывный ход со скруглением углов", ""},
    {{68}, GEffect::kReadPast, 0, SeverityHint::kError, false, "поворот системы координат",
     "координаты выводятся без поворота", true},
    {{69}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "отмена поворота", ""},
    {{70}, GEffect::kReadPast, 0, SeverityHint::kError, false, "токарный цикл чистовой обработки",
     "ходы цикла не выводятся"},
    {{71}, GEffect::kReadPast, 0, SeverityHint::kError, false, "токарный цикл черновой обработки",
     "ходы цикла не выводятся"},
    {{72}, GEffect::kReadPast, 0, SeverityHint::kError, false, "токарный цикл черновой обработки торца",
     "ходы цикла не выводятся"},
    {{76}, GEffect::kReadPast, 0, SeverityHint::kError, false, "цикл нарезания резьбы", "ходы цикла не выводятся"},
    {{80}, GEffect::kReadPast, 0, SeverityHint::kNote, true, "отмена постоянного цикла", ""},
    {{81}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{82}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{83}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{84}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{85}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{86}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{87}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{88}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{89}, GEffect::kReadPast, 0, SeverityHint::kWarning, true, "постоянный цикл",
     "его ходы не выводятся, блок - один ход в точку"},
    {{90, 1}, GEffect::kPositioning, kRapidPosition, SeverityHint::kWarning, false, "абсолютный центр дуги",
     "читается как G90: код позиционирования; центр читается так, как его читает станок"},
    {{91}, GEffect::kReadPast, 0, SeverityHint::kError, true, "приращения",
     "координаты всегда читаются как абсолютные (G90 здесь - код позиционирования, а не абсолютный режим), и где "
     "программа задает приращения, путь не тот"},
    {{91, 1}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "центр дуги в приращениях",
     "центр читается так, как его читает станок"},
    {{92}, GEffect::kReadPast, 0, SeverityHint::kError, true, "смещение начала координат", "не учитывается", true},
    {{92, 1}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "отмена смещения начала координат",
     "читается как G92, смещение и так не учитывается"},
    {{92, 2}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "отмена смещения начала координат",
     "читается как G92, смещение и так не учитывается"},
    {{92, 3}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "восстановление смещения начала координат",
     "читается как G92, смещение не учитывается"},
    {{93}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "подача в обратном времени",
     "F выводится как подача в единицах в минуту"},
    {{94}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "подача в единицах в минуту", ""},
    {{95}, GEffect::kReadPast, 0, SeverityHint::kWarning, false, "подача на оборот",
     "F выводится как подача в единицах в минуту"},
    {{96}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "постоянная скорость резания", ""},
    {{97}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "постоянные обороты шпинделя", ""},
    {{98}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "возврат цикла в начальную плоскость", ""},
    {{99}, GEffect::kReadPast, 0, SeverityHint::kNote, false, "возврат цикла в плоскость R", ""},
};

// The row of a code as written; null for a code without one.
constexpr const GCodeRow* findGCode(GCode code) {
    for (const GCodeRow& row : kGCodes)
        if (row.code == code) return &row;
    return nullptr;
}

// The row of the code a G word acts as: the number read, without a decimal.
constexpr const GCodeRow* findGCode(int number) { return findGCode(GCode{number}); }

// What a G word with this number does, for any number (a negative one, one
// without a row: read past). A table by number up to the largest row, for the
// conversion's sake.
inline constexpr int kGNumbersTabled = 100;
inline constexpr std::array<GCodeRow, kGNumbersTabled> kGCodeByNumber = [] {
    std::array<GCodeRow, kGNumbersTabled> table{};
    for (const GCodeRow& row : kGCodes)
        if (row.code.decimal < 0) table[std::size_t(row.code.number)] = row;
    return table;
}();
inline constexpr GCodeRow kUntabledGCode{};  // a number past the table: read past
constexpr const GCodeRow& gCodeActingAs(int number) {
    return number >= 0 && number < kGNumbersTabled ? kGCodeByNumber[std::size_t(number)] : kUntabledGCode;
}

// A code with a decimal does what its number does.
static_assert([] {
    for (const GCodeRow& row : kGCodes) {
        if (row.code.number < 0 || row.code.number >= kGNumbersTabled) return false;
        const GCodeRow& acting = gCodeActingAs(row.code.number);
        if (row.code.decimal >= 0 && (acting.here != row.here || acting.sets != row.sets)) return false;
    }
    return true;
}());

// "elsewhere: instead", or "elsewhere" alone.
inline std::string gCodeMeaning(const GCodeRow& row) {
    std::string text = row.elsewhere;
    if (*row.instead != '\0') text += std::string(": ") + row.instead;
    return text;
}

}  // namespace kvadrix
