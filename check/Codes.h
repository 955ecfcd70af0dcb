// The finding codes of kvadrix-check: one row a code, with its name, how
// bad its findings are, what it means, the mend --fix makes for it and the
// letters it is about. Adding a code is adding its value and its row. The
// checker's parts, the reports and the mender read everything about a code
// from here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "Limits.h"
#include "ReadBlock.h"
#include "Words.h"

namespace kvadrix::check {

// What is wrong with a block. The names are the codes users see.
enum class Code {
    kArcDeviation,    // the converted arc strays from the programmed one
    kRadiusMismatch,  // the end point is not on the start point's circle
    kCentreCarried,   // an arc block without its own I or J word
    kWordInComment,   // an address word taken from inside a comment
    kLineSplit,       // a line longer than a block, read as several
    kLoneCr,          // a carriage return without a line feed joins two lines
    kLowerCaseWord,   // a lower-case address letter with a number, passed over
    kRepeatedWord,    // a second X (Y, Z, I, J, F) word, passed over
    kPositioningArc,  // G0 or G90 converted as an arc
    kOutOfReach,      // a coordinate or radius beyond 10000, or more than 10^6 points
    kNoPoints,        // an arc of radius 1 or more drawn as a chord that strays, or a radius below 0.01
    kNonAscii,        // bytes above 127 outside comments
    kArcRefused,      // a whole circle the conversion refuses (the file must not be used)
    kValueMissing,    // a word read without a number, its value taken as 0
    kUnreadWord,      // a letter or syntax the conversion does not read (K, R, A, #, [...], O...)
    kUnreadCode,      // a G code the conversion ignores that changes the path elsewhere (G91, G41, ...)
    kHelix,           // an arc block whose Z changes, every point written at the end Z
    kOriginSkip,      // machine 1 passes over a G0/G90 move to X0 Y0 Z0
    kNoFeed,          // a cutting move before any F word, or at F0
    kWordDropped,     // a word the conversion does not read at all: its letter before '=', a tab, '(' or ',', or past a NUL
    kOutOfTravel,     // a point of the path outside the machine's travel
    kRapidIntoStock,  // a positioning move through the stock below its top
    kRapidBelowSafeZ, // a positioning move in X or Y below the safe Z
    kCutBelowStock,   // a cutting move below the stock's bottom
};

// How bad a finding is. Errors: the machine will not follow the program
// (a refused arc, a path off by more than the tolerance, a value read as 0
// because it is missing). Warnings: the rest that changes the path or is
// likely to. Notes: true but harmless.
enum class Severity { kError, kWarning, kNote };

// "error", "warning", "note": the GNU and SARIF names.
constexpr const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::kError: return "error";
        case Severity::kWarning: return "warning";
        case Severity::kNote: return "note";
    }
    return "warning";
}

// What --fix does to one original line; several may be done to one line.
// The bits follow the order in which the mends are made and told: the text
// first, then the moves.
enum MendKind : unsigned {
    kNoMend = 0,
    kCarriageReturnEnd = 1,  // a lone CR made a line end
    kLineFitted = 2,         // a line longer than a block shortened or split
    kCommentLetter = 4,      // a capital in a comment lower-cased
    kLinearMode = 8,         // G1 put before a G0 or G90 converted as an arc
    kSplitArc = 16,          // the arc cut into pieces at the axes it crosses
    kCentreWritten = 32,     // the carried I and J written out
};

// How the reports begin the note of a mend made and the text of a finding
// whose mend was left undone ("не исправлено: TEXT; WHY").
inline constexpr char kMendDone[] = "исправлено: ";
inline constexpr char kMendUndone[] = "не исправлено: ";

// The help texts that name a limit.
inline constexpr ConstantText<512> kDeviationHelp{
    "Путь дуги отходит от запрограммированного больше чем на ", kDeviationText,
    ": дугу больше четверти окружности надо разбить на четверти по осям (--fix так и делает, если перевод копии это "
    "подтверждает)."};
inline constexpr ConstantText<512> kLineSplitHelp{
    "Строка длиннее ", kBlockLimitText,
    " символов: ее продолжение читается как отдельный блок (--fix переносит ее, если перевод копии это "
    "подтверждает)."};
inline constexpr ConstantText<512> kReachHelp{"Координата или радиус больше ", kReachText,
                                              " по модулю, или дуга больше чем из ", kPointsText, " точек."};

// The letters of the words the conversion reads for a value (all but G).
inline constexpr std::string_view kValueLetterText = words::kReadLetters.substr(0, kValueLetters);

// Whether a code's findings can tell one fact about the program again and
// again, line after line (an unread letter, a lower-case word), so that they
// are told on their first lines and then once for the file; a finding about
// a block's own path never is.
enum class Repeats : unsigned char { kNever, kAlways, kUnlessError };

struct CodeRow {
    Code code;
    const char* name;                  // as printed in brackets and in JSON, e.g. "arc-deviation"
    std::optional<Severity> severity;  // of all its findings; none where each finding has its own
    const char* help;                  // what it means and what mends it, one sentence in Russian (UTF-8)
    MendKind mend = kNoMend;           // what --fix does about it
    const char* done = "";             // the note of that mend made (Russian, UTF-8)
    bool aboutTheText = false;         // about a line's text itself, whatever the lines before it do
    std::string_view letters = "";     // the letters of the words it is about; empty when it is about no word
    Repeats repeats = Repeats::kNever;
};

inline constexpr CodeRow kCodes[] = {
    {Code::kArcDeviation, "arc-deviation", Severity::kError, kDeviationHelp.c_str(), kSplitArc,
     "дуга разбита на части по четвертям окружности"},
    {Code::kRadiusMismatch, "radius-mismatch", Severity::kWarning,
     "Конец дуги не лежит на окружности ее начала: центр I, J или конец записаны неверно; исправляется только "
     "вручную."},
    {Code::kCentreCarried, "centre-carried", Severity::kWarning,
     "В блоке дуги нет своего слова I или J: центр взят из прежних блоков (--fix выписывает его, если перевод копии "
     "это подтверждает).",
     kCentreWritten, "центр дуги выписан словами I и J", false, "IJ"},
    {Code::kWordInComment, "word-in-comment", std::nullopt,
     "Слово внутри комментария читается как любое другое; буква, написанная строчной, не читается (--fix так и "
     "делает, если перевод копии это подтверждает).",
     kCommentLetter, "буква в комментарии сделана строчной: слово из комментария не читается", true,
     words::kReadLetters, Repeats::kUnlessError},
    {Code::kLineSplit, "line-split", Severity::kWarning, kLineSplitHelp.c_str(), kLineFitted,
     "строка умещена в блок: комментарий укорочен или строка разбита между словами", true},
    {Code::kLoneCr, "lone-cr", Severity::kWarning, "Возврат каретки без перевода строки соединяет две строки в один блок.",
     kCarriageReturnEnd, "одиночный CR заменен переводом строки", true},
    {Code::kLowerCaseWord, "lower-case-word", Severity::kWarning,
     "Слово строчной буквой не читается: буквы адресов пишутся заглавными.", kNoMend, "", true, words::kReadLetters,
     Repeats::kAlways},
    {Code::kRepeatedWord, "repeated-word", Severity::kWarning,
     "Читается только первое слово каждой буквы в блоке, второе пропускается.", kNoMend, "", true, kValueLetterText,
     Repeats::kAlways},
    {Code::kPositioningArc, "positioning-arc", Severity::kWarning,
     "G0 и G90 не отменяют режим дуги: блок выполняется как дуга (--fix ставит перед ними G1, если перевод копии это "
     "подтверждает).",
     kLinearMode, "перед G0/G90 вставлен G1: блок переводится прямым ходом, а не дугой", false, "G"},
    {Code::kOutOfReach, "out-of-reach", Severity::kWarning, kReachHelp.c_str()},
    {Code::kNoPoints, "no-points", std::nullopt,
     "Дуга не получила ни одной точки между началом и концом и выводится хордой."},
    {Code::kNonAscii, "non-ascii", Severity::kWarning, "Байты выше 127 вне комментария: не буквы и не цифры адресов.",
     kNoMend, "", true, "", Repeats::kAlways},
    {Code::kArcRefused, "arc-refused", Severity::kError,
     "Конец дуги совпадает с началом: окружность целиком не выводится, перевод предупреждает, что файл использовать "
     "нельзя; окружность надо разбить на четверти.",
     kSplitArc, "дуга разбита на части по четвертям окружности"},
    {Code::kValueMissing, "value-missing", Severity::kError,
     "За буквой нет числа: слово читается со значением 0 (X0, Z0, F0), а не пропускается.", kNoMend, "", false,
     words::kReadLetters},
    {Code::kUnreadWord, "unread-word", Severity::kWarning,
     "Буква или запись, которую перевод не читает (K, R, оси A B C U V W, P, Q, #, [...], O): станок делает не то, что "
     "она задает.",
     kNoMend, "", false, "", Repeats::kAlways},
    {Code::kUnreadCode, "unread-code", std::nullopt,
     "Код G, который перевод пропускает, а другие системы ЧПУ выполняют (G91, G41, G42, G18, G20, G55, G81, G92...): "
     "путь не тот, что задумывала программа.",
     kNoMend, "", false, "G", Repeats::kUnlessError},
    {Code::kHelix, "helix", Severity::kWarning,
     "В блоке дуги меняется Z: все точки дуги выводятся на конечной высоте, спуск - ступенькой.", kNoMend, "", false,
     "Z"},
    {Code::kOriginSkip, "origin-skip", Severity::kWarning,
     "На станке 1 ход G0 или G90 в X0 Y0 Z0 пропускается: следующий ход идет из прежней точки по диагонали, которой в "
     "программе нет."},
    {Code::kNoFeed, "no-feed", Severity::kWarning, "Рабочий ход до первого слова F или с подачей F0.", kNoMend, "", false,
     "F"},
    {Code::kWordDropped, "word-dropped", Severity::kError,
     "Слово, которого перевод не читает вовсе: за буквой стоит знак, с которого число не начинается (=, табуляция, (, "
     "запятая), или слово стоит после байта NUL, на котором блок кончается; буква сохраняет прежнее значение.",
     kNoMend, "", true, words::kReadLetters},
    {Code::kOutOfTravel, "out-of-travel", Severity::kError,
     "Точка пути (и точка дуги между ее концами) выходит за ход станка по оси: станок туда не дойдет; пределы хода - в "
     "файле описания станков (--profile)."},
    {Code::kRapidIntoStock, "rapid-into-stock", Severity::kError,
     "Ход позиционирования (G0, G90) проходит через заготовку ниже ее верха: ускоренный ход врезается в металл; "
     "заготовка - --stock или из файла описания станков."},
    {Code::kRapidBelowSafeZ, "rapid-below-safe-z", Severity::kWarning,
     "Ход позиционирования по X или Y ниже безопасной высоты Z из файла описания станков: инструмент может задеть "
     "заготовку или крепеж."},
    {Code::kCutBelowStock, "cut-below-stock", Severity::kWarning,
     "Рабочий ход ниже дна заготовки: там стол или крепеж."},
};

// Row k is the row of the code whose value is k.
constexpr bool rowsInOrder() {
    for (std::size_t k = 0; k < std::size(kCodes); ++k)
        if (kCodes[k].code != Code(k)) return false;
    return true;
}
static_assert(rowsInOrder(), "the rows of kCodes follow the values of Code");

constexpr const CodeRow& codeRow(Code code) { return kCodes[std::size_t(code)]; }

// Every code, in the order of the enumeration.
inline constexpr auto kAllCodes = [] {
    std::array<Code, std::size(kCodes)> codes{};
    for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = kCodes[k].code;
    return codes;
}();

// The code's name as printed in brackets and in JSON, e.g. "arc-deviation".
constexpr const char* codeName(Code code) { return codeRow(code).name; }
// What the code means and what mends it, one sentence in Russian (UTF-8).
constexpr const char* codeHelp(Code code) { return codeRow(code).help; }
// Whether --fix has a mend for the code's findings.
constexpr bool mendable(Code code) { return codeRow(code).mend != kNoMend; }
// Whether the code's findings are about a line's text itself, whatever the lines before it do.
constexpr bool aboutTheText(Code code) { return codeRow(code).aboutTheText; }

// The row of the code that a mend answers.
constexpr const CodeRow& mendRow(MendKind mend) {
    for (const CodeRow& row : kCodes)
        if (row.mend == mend) return row;
    throw "no code has this mend";
}

}  // namespace kvadrix::check
