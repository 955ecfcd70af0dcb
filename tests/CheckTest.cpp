// kvadrix-check's library: for every finding code the smallest part program
// that shows it beside one that must not; the bundled examples are clean;
// the deviation figure against a computation of its own on generated arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Check.h"
#include "Conversion.h"
#include "Deviation.h"
#include "FindingSink.h"
#include "ObservedConversion.h"
#include "Run.h"

namespace kvadrix::test {
namespace {

using check::Code;
using check::Finding;

struct Checked {
    std::vector<Finding> findings;
    std::vector<check::ArcCheck> arcs;
    check::CheckResult result;
};

Checked checkText(const std::string& program, int machine, bool legacy = false) {
    Checked checked;
    std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
    check::CheckJob job;
    job.input = input;
    job.machineNumber = machine;
    job.legacyEdition = legacy;
    job.onFinding = [&](const Finding& finding) { checked.findings.push_back(finding); };
    job.onArc = [&](const check::ArcCheck& arc) { checked.arcs.push_back(arc); };
    checked.result = check::checkProgram(job);
    std::fclose(input);
    return checked;
}

std::string listed(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) text += std::to_string(f.line) + " " + check::codeName(f.code) + ": " + f.text + "\n";
    return text;
}

struct CodeCase {
    Code code;
    int machine;
    std::string fires;   // shows the code on `line`
    long line;
    std::string clean;   // must not show it
};

const std::string kQuarter = "G1 X10 Y0\nG3 X0 Y10 I0 J0\n";
const std::string kLongComment = "G1 X10 (" + std::string(88, 'c') + ")\n";  // 98 characters with the line end

const CodeCase kCases[] = {
    // Three quarters of a circle in one block; a quarter.
    {Code::kArcDeviation, 1, "G1 X10 Y0\nG3 X0 Y-10 I0 J0\n", 2, kQuarter},
    // A whole circle, refused; on machine 2 a half circle resolved as nothing.
    {Code::kArcRefused, 1, "G1 X10 Y0\nG2 X10 Y0 I0 J0\n", 2, kQuarter},
    {Code::kArcDeviation, 2, "G1 X10 Y0\nG3 X-10 Y0 I-10 J0\n", 2, "G1 X10 Y0\nG3 X0 Y10 I-10 J0\n"},
    {Code::kArcDeviation, 3, "G1 X10000 Y0\nG3 X0 Y-10000 I0 J0\n", 2, "G1 X10000 Y0\nG3 X0 Y10000 I0 J0\n"},
    // A half turn either way off the axes: drawn as its chord, through the centre.
    {Code::kArcDeviation, 1, "G1 X29.275 Y-18.739\nG3 X10.725 Y-11.261 I20 J-15\n", 2, kQuarter},
    {Code::kArcDeviation, 1, "G1 X29.275 Y-18.739\nG2 X10.725 Y-11.261 I20 J-15\n", 2, kQuarter},
    {Code::kRadiusMismatch, 1, "G1 X10 Y0\nG3 X0 Y10.05 I0 J0\n", 2, "G1 X10 Y0\nG3 X0 Y10.01 I0 J0\n"},
    {Code::kCentreCarried, 1, kQuarter + "G3 X-10 Y0 I0\n", 3, kQuarter + "G3 X-10 Y0 I0 J0\n"},
    {Code::kCentreCarried, 2, "G1 X10 Y0\nG3 X0 Y10 I-10 J0\nG3 X-10 Y0\n", 3, "G1 X10 Y0\nG3 X0 Y10 I-10 J0\nG3 X-10 Y0 I0 J-10\n"},
    {Code::kWordInComment, 1, "G1 X10 (Y5)\n", 1, "G1 X10 Y5 (y5 in words)\n"},
    {Code::kWordInComment, 1, "G1 X10 Y5 ; G2\n", 1, "G1 X10 Y5 ; g2\n"},
    {Code::kLineSplit, 1, "G1 X10 (" + std::string(90, 'c') + ")\n", 1, kLongComment},
    {Code::kLineSplit, 1, "G1 X1\nG1 X10 (" + std::string(200, 'c') + ")\nG1 X2\n", 2, "G1 X10 (" + std::string(88, 'c') + ")\r\n"},
    {Code::kLoneCr, 1, "G1 X10\rG1 Y5\n", 1, "G1 X10\r\nG1 Y5\r\n"},
    {Code::kLowerCaseWord, 1, "G1 X10 y5\n", 1, "G1 X10 Y5 (x10)\n"},
    {Code::kLowerCaseWord, 1, "g1 X10\n", 1, "G1 X10 M5\n"},
    {Code::kRepeatedWord, 1, "G1 X10 X20\n", 1, "G1 X10 Y20\n"},
    {Code::kRepeatedWord, 1, "G1 X10 F100 F200\n", 1, "G1 X10 F100 (F200)\n"},
    {Code::kPositioningArc, 1, kQuarter + "G0 X-10 Y0 I0 J0\n", 3, kQuarter + "G1 G0 X-10 Y0\n"},
    {Code::kPositioningArc, 3, "G1 X10000 Y0\nG3 X0 Y10000 I0 J0\nG90 X-10000 Y0 I0 J0\n", 3, "G0 X10000 Y0\n"},
    {Code::kOutOfReach, 1, "G1 X10001\n", 1, "G1 X10000 Y-10000 Z10000\n"},
    {Code::kOutOfReach, 3, "G1 X0 Y-10000001\n", 1, "G1 X0 Y-10000000\n"},
    {Code::kOutOfReach, 1, "G1 X10001 Y0\nG58 X0\nG3 X0 Y10001 I0 J0\n", 3, "G1 X9999 Y0\nG3 X0 Y9999 I0 J0\n"},
    {Code::kNoPoints, 1, "G1 X0.005 Y0\nG3 X0 Y0.005 I0 J0\n", 2, "G1 X0.02 Y0\nG3 X0 Y0.02 I0 J0\n"},
    {Code::kNoPoints, 2, "G1 X10 Y0\nG3 X-10 Y0 I-10 J0\n", 2, "G1 X1 Y0\nG3 X0 Y1 I-1 J0\n"},
    // A half turn drawn as its chord; an arc short enough for its chord (sagitta 0.0125).
    {Code::kNoPoints, 1, "G1 X29.275 Y-18.739\nG3 X10.725 Y-11.261 I20 J-15\n", 2,
     "G1 X10 Y0\nG3 X9.95004 Y0.99833 I0 J0\n"},
    {Code::kNonAscii, 1, "G1 X10 \xE0\n", 1, "G1 X10 (\xE0\xA0 \xD0\x96)\n"},
    // A whole circle is refused whatever its radius, none included.
    {Code::kArcRefused, 1, "G1 X0 Y0 F100\nG3 X0 Y0 I0 J0\n", 2, kQuarter},
    {Code::kArcRefused, 2, "G1 X10 Y0\nG2 X10 Y0 I0.001 J0\n", 2, "G1 X10 Y0\nG3 X0 Y10 I-10 J0\n"},
    // A letter without a number is read as 0: a plunge to Z0, a feed of 0.
    {Code::kValueMissing, 1, "G1 X2 Z Y3\n", 1, "G1 X2 Z0 Y3\n"},
    {Code::kValueMissing, 1, "G1 Z5\nG1 X3 Z- Y4\n", 2, "G1 Z5\nG1 X3 Z-1 Y4\n"},
    {Code::kValueMissing, 1, "G1 X1 IF [\n", 1, "G1 X1 F100\n"},
    {Code::kValueMissing, 3, "G X5 Y5\n", 1, "G1 X5 Y5\n"},
    {Code::kUnreadWord, 1, "G1 X10 Y0\nG3 X0 Y10 R10\n", 2, "G1 X10 Y0\nG3 X0 Y10 I0 J0 (R10)\n"},
    {Code::kUnreadWord, 1, "G1 X10 A5\n", 1, "G1 X10 M3 S1000 T1 N5\n"},
    {Code::kUnreadWord, 1, "G1 X1 Y1\nG2 X1 Y-1 I1 K0\n", 2, "G1 X1 Y1\nG2 X2 Y0 I1 J0\n"},
    {Code::kUnreadWord, 1, "#1=5\n", 1, "(#1=5)\n"},
    {Code::kUnreadWord, 1, "G1 X[1+2]\n", 1, "G1 X3 ; [1+2]\n"},
    {Code::kUnreadWord, 1, "o100 sub\n", 1, "(o100 sub)\n"},
    {Code::kUnreadWord, 2, "G4 P5\n", 1, "G4 X5\n"},
    {Code::kUnreadCode, 1, "G91 G1 X10\n", 1, "G90 G1 X10\n"},
    {Code::kUnreadCode, 1, "G41 G1 X10\n", 1, "G1 X10\n"},
    {Code::kUnreadCode, 2, "G18 G1 X10\n", 1, "G1 X10\n"},
    {Code::kUnreadCode, 3, "G81 X10 Y10\n", 1, "G1 X10 Y10\n"},
    {Code::kHelix, 1, "G1 X10 Y0\nG3 X0 Y10 I0 J0 Z-1\n", 2, "G1 X10 Y0 Z-1\nG3 X0 Y10 I0 J0 Z-1\n"},
    {Code::kOriginSkip, 1, "G1 X10 Y0\nG0 X0 Y0 Z0\nG1 X5 Y5\n", 3, "G1 X10 Y0\nG1 X0 Y0 Z0\nG1 X5 Y5\n"},
    {Code::kOriginSkip, 1, "G1 X10 Y0\nG90 X0 Y0\nM5\nG1 X5 Y5\n", 4, "G1 X10 Y0\nG0 X0 Y0 Z0\nM30\n"},
    {Code::kNoFeed, 1, "G1 X0 Y0\nG1 X10\n", 2, "G1 X0 Y0 F100\nG1 X10\n"},
    {Code::kNoFeed, 1, "G1 X0 Y0 F0\nG1 X10\n", 2, "G1 X0 Y0 F0\nG0 X10\nF50\nG1 X20\n"},
};

class CodeTable : public testing::TestWithParam<CodeCase> {};

TEST_P(CodeTable, FiresOnItsCaseOnly) {
    const CodeCase& c = GetParam();
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        Checked fires = checkText(c.fires, c.machine, legacy);
        bool found = false;
        for (const Finding& f : fires.findings) found = found || (f.code == c.code && f.line == c.line);
        EXPECT_TRUE(found) << listed(fires.findings);
        EXPECT_EQ(long(fires.findings.size()), fires.result.findings);

        // Most of these programs have no F word: their moves without a feed are no-feed's alone.
        Checked clean = checkText(c.clean, c.machine, legacy);
        std::erase_if(clean.findings, [&](const Finding& f) { return f.code == Code::kNoFeed && c.code != Code::kNoFeed; });
        EXPECT_EQ("", listed(clean.findings));
    }
}

INSTANTIATE_TEST_SUITE_P(Check, CodeTable, testing::ValuesIn(kCases), [](const auto& info) {
    return std::to_string(info.index) + "_" + testName(check::codeName(info.param.code));
});

TEST(Check, FindingsCarryTheirPlaceAndFigures) {
    Checked checked = checkText("G1 X10 Y0 (start)\nG3 X0 Y10.05 I0 J0 F100\nG1 X10 (Y3) y4\n", 1);
    ASSERT_EQ(4u, checked.findings.size()) << listed(checked.findings);
    const Finding& radius = checked.findings[1];
    EXPECT_EQ(Code::kRadiusMismatch, radius.code);
    EXPECT_EQ("G3 X0 Y10.05 I0 J0 F100\n", radius.block);
    ASSERT_TRUE(radius.arc.has_value());
    EXPECT_NEAR(10.05, radius.arc->endRadius, 1e-5);
    EXPECT_NEAR(0.05, radius.value, 1e-5);
    EXPECT_NE(std::string::npos, radius.text.find("10.050")) << radius.text;
    // The deviation of the same arc (its end is off the circle) comes first.
    EXPECT_EQ(Code::kArcDeviation, checked.findings[0].code);
    EXPECT_NEAR(0.05, checked.findings[0].value, 0.001);
    // Line 3: the word taken from the comment and the lower-case word, each at its column, in their order.
    EXPECT_EQ(Code::kWordInComment, checked.findings[2].code);
    EXPECT_EQ(9, checked.findings[2].column);
    EXPECT_EQ(Code::kLowerCaseWord, checked.findings[3].code);
    EXPECT_EQ(13, checked.findings[3].column);
    EXPECT_FALSE(checked.findings[3].arc.has_value());
}

// The figures of the messages and the limits they name read as printf's
// "%.*f" writes them into 64 bytes: ties, signs, huge figures cut at 63
// characters, and figures that are no numbers.
TEST(Check, FiguresReadAsPrintfWritesThem) {
    auto printed = [](double value, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return std::string(text);
    };
    auto appended = [](double value, int decimals) {
        std::string text;
        check::append(text, check::Fixed{value, decimals});
        return text;
    };
    const double figures[] = {0, -0.0, 0.0005, -0.0004, 0.0625, 2.5, 3.5, 0.05, 17.0710678118654755, 9999.9995,
                              123456.78949999, 5e-324, 1e20, 1e300, -1e300, std::nan(""), -std::nan(""),
                              HUGE_VAL, -HUGE_VAL};
    for (double value : figures)
        for (int decimals : {0, 1, 2, 3}) EXPECT_EQ(printed(value, decimals), appended(value, decimals)) << value;
    for (int k = -51200; k <= 51200; ++k) EXPECT_EQ(printed(k / 1024.0, 3), appended(k / 1024.0, 3)) << k;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-7, 17);
    for (int k = 0; k < 100000; ++k) {
        double value = (k % 2 ? -1 : 1) * std::pow(10.0, exponent(random));
        int decimals = k % 4;
        ASSERT_EQ(printed(value, decimals), appended(value, decimals)) << value;
        // Near halves of the last place, where the rounding is decided by a hair.
        double half = (std::round(value * 1000) + 0.5) / 1000;
        ASSERT_EQ(printed(half, 3), appended(half, 3)) << half;
        ASSERT_EQ(printed(std::nextafter(half, 0.0), 3), appended(std::nextafter(half, 0.0), 3)) << half;
    }

    EXPECT_EQ(printed(check::kDeviationLimit, 3), check::kDeviationText.view());
    EXPECT_EQ(printed(check::kRadiusLimit, 2), check::kRadiusText.view());
    EXPECT_EQ(printed(check::kSmallestRadius, 2), check::kSmallestRadiusText.view());
    EXPECT_EQ(printed(check::kReachLimit, 0), check::kReachText.view());
    EXPECT_EQ(std::to_string(check::kPointsLimit), check::kPointsText.view());
    EXPECT_EQ(std::to_string(kBlockTextLimit), check::kBlockLimitText.view());
}

// What each finding says is taken, how bad it is, and where.
TEST(Check, SeveritiesColumnsAndWhatIsTaken) {
    struct Case {
        std::string program;
        Code code;
        check::Severity severity;
        int column;
        std::string says;  // a part of the text
    };
    using check::Severity;
    const Case cases[] = {
        {"G1 X10 Y0 F1\n(X = 5673 mm)\n", Code::kWordInComment, Severity::kError, 2, "взято X0"},
        {"G1 X10 Y0 F1\n(Y5) X1\n", Code::kWordInComment, Severity::kWarning, 2, "взято Y5"},
        {"G1 X10 Y0 F1 (G17)\n", Code::kWordInComment, Severity::kNote, 15, "G17"},
        {"G1 X10 Y0 F1 G17\n", Code::kUnreadCode, Severity::kNote, 14, "G17"},
        {"G91 G1 X10 F1\n", Code::kUnreadCode, Severity::kError, 1, "G90 здесь - код позиционирования"},
        {"G1 X2 F1 Z Y3\n", Code::kValueMissing, Severity::kError, 10, "читается как Z0"},
        {"G1 X1 Y1 F1\nG3 X0 Y2 I0 J1\nG3 X-1 Y1 R1\n", Code::kUnreadWord, Severity::kWarning, 11,
         "центр дуги - I/J, перенесенные из строки 2"},
        {"G1 X10 Y0 F1\nG3 X0 Y-10 I0 J0\n", Code::kArcDeviation, Severity::kError, 0,
         "дуга G3 на 270.0° через оси +Y, -X: путь отходит от запрограммированного на 17.071"},
        {"G1 X10 Y0 F1\nG3 X0 Y-10 I0 J0\n", Code::kArcDeviation, Severity::kError, 0, "(--fix так и делает, если перевод копии это подтверждает)"},
        {"G1 X0 Y0 F100\nG3 X0 Y0 I0 J0\n", Code::kArcRefused, Severity::kError, 0, "файл использовать нельзя"},
        {"G1 X10 Y0 F1\nG3 X0 Y10 I0 J0 Z-2\n", Code::kHelix, Severity::kWarning, 17, "выводятся на Z-2.000"},
        {"G1 X10 Y0\nG1 X20\nF50\n", Code::kNoFeed, Severity::kWarning, 0, "нет ни одного слова F"},
    };
    for (const Case& c : cases) {
        Checked checked = checkText(c.program, 1);
        auto found = std::find_if(checked.findings.begin(), checked.findings.end(), [&](const Finding& f) { return f.code == c.code; });
        ASSERT_NE(found, checked.findings.end()) << c.program << listed(checked.findings);
        EXPECT_EQ(c.severity, found->severity) << c.program;
        EXPECT_EQ(c.column, found->column) << c.program;
        EXPECT_NE(std::string::npos, found->text.find(c.says)) << c.program << found->text;
    }
    // Machine 1's rule alone: elsewhere a move to the origin is a move.
    for (int machine : {2, 3}) {
        Checked checked = checkText("G1 X10 Y0 F1\nG0 X0 Y0 Z0\nG1 X5 Y5\n", machine);
        EXPECT_EQ("", listed(checked.findings)) << machine;
    }
}

// The CLDATA records of a program converted on `machine`, one per line.
std::string cldataOf(const std::string& program, int machine) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* output = open_memstream(&text, &size);
    ConversionJob job;
    job.inputText = program;
    job.output = output;
    job.machineNumber = machine;
    job.toolName = "T1";
    convert(job, false);
    std::fclose(output);
    std::string cldata(text, size);
    std::free(text);
    return cldata;
}

// Every code that moves the machine otherwise elsewhere, each silent drop:
// the smallest program, what the conversion writes for it, and its finding.
TEST(Check, CodesThatMoveOtherwiseAndWordsDropped) {
    using check::Severity;
    struct Case {
        std::string block;  // after "G1 X5 Y5 Z5 F100"
        Code code;
        Severity severity;
        std::string says;    // a part of the finding's text
        std::string record;  // a record the block converts to; empty for none
    };
    const Case cases[] = {
        {"G53 G0 Z0", Code::kUnreadCode, Severity::kError, "G53 не читается (координаты станка", "GOTO/5.000,5.000,0.000"},
        {"G53", Code::kUnreadCode, Severity::kNote, "G53 не читается", ""},
        {"G10 L2 P1 X0 Y0 Z0", Code::kUnreadCode, Severity::kError, "G10 не читается (запись смещений", "GOTO/0.000,0.000,0.000"},
        {"G38.2 Z-10", Code::kUnreadCode, Severity::kError, "G38.2 не читается (измерение щупом", "GOTO/5.000,5.000,-10.000"},
        {"G28 X0 Y0", Code::kUnreadCode, Severity::kError, "G28 не читается (возврат в исходную точку", "GOTO/0.000,0.000,5.000"},
        {"G30 Z20", Code::kUnreadCode, Severity::kError, "G30 не читается", "GOTO/5.000,5.000,20.000"},
        {"G93 G1 X10 F2", Code::kUnreadCode, Severity::kWarning, "подача в обратном времени", "FEDRAT/2.0"},
        {"G5.1 X10 Y10 I1 J1", Code::kUnreadCode, Severity::kError, "G5.1 не читается (сплайн", "GOTO/10.000,10.000,5.000"},
        {"G33.1 Z-5 K1", Code::kUnreadCode, Severity::kError, "G33.1 не читается", "GOTO/5.000,5.000,-5.000"},
        {"G76 X1 Z-5", Code::kUnreadCode, Severity::kError, "цикл нарезания резьбы", "GOTO/1.000,5.000,-5.000"},
        {"G71 X1", Code::kUnreadCode, Severity::kError, "токарный цикл", "GOTO/1.000,5.000,5.000"},
        {"G7", Code::kUnreadCode, Severity::kWarning, "X задает диаметр", ""},
        {"G95", Code::kUnreadCode, Severity::kWarning, "подача на оборот", ""},
        {"G43 H1 Z10", Code::kUnreadCode, Severity::kWarning, "коррекция на длину", "GOTO/5.000,5.000,10.000"},
        {"G64", Code::kUnreadCode, Severity::kNote, "непрерывный ход", ""},
        {"G90.1", Code::kUnreadCode, Severity::kWarning, "G90.1 читается как G90 (абсолютный центр дуги", ""},
        {"G91.1", Code::kUnreadCode, Severity::kWarning, "G91.1 не читается (центр дуги в приращениях", ""},
        {"G92.1", Code::kUnreadCode, Severity::kWarning, "G92.1 не читается (отмена смещения", ""},
        {"G59.2", Code::kUnreadCode, Severity::kWarning, "G59.2 не читается (другая система координат детали: читается как G59", ""},
        {"G0091", Code::kUnreadCode, Severity::kError, "G0091 не читается (приращения", ""},
        {"G12 I5", Code::kUnreadCode, Severity::kError, "круговой карман", ""},
        {"G16", Code::kUnreadCode, Severity::kError, "полярные координаты", ""},
        {"G68 X0 Y0 R45", Code::kUnreadCode, Severity::kError, "поворот системы координат", "GOTO/0.000,0.000,5.000"},
        {"G51 X0 Y0 P2", Code::kUnreadCode, Severity::kError, "масштабирование", "GOTO/0.000,0.000,5.000"},
        {"G2 X5 Y-5 I0 J-5 P3", Code::kUnreadWord, Severity::kError, "витки дуги не выполняются", "SURFACE/"},
        {"M98 P100", Code::kUnreadWord, Severity::kWarning, "подпрограмма не вызывается", ""},
        {std::string("G1 X20", 6) + '\0' + " Y9", Code::kWordDropped, Severity::kError, "слова после него не читаются: Y9",
         "GOTO/20.000,5.000,5.000"},
        {"G1 X=20 Y9", Code::kWordDropped, Severity::kError, "за буквой X стоит знак =", "GOTO/5.000,9.000,5.000"},
        {"G1 X\t20 Y9", Code::kWordDropped, Severity::kError, "стоит табуляция", "GOTO/5.000,9.000,5.000"},
        {"G1 X(20) Y9", Code::kWordDropped, Severity::kError, "стоит скобка (", "GOTO/5.000,9.000,5.000"},
        {"G1 X,20 Y9", Code::kWordDropped, Severity::kError, "стоит запятая", "GOTO/5.000,9.000,5.000"},
        {"#<r> = [#1 / 2]", Code::kUnreadWord, Severity::kNote, "параметр # не читается", ""},
        {"G1 X#1 Y9", Code::kUnreadWord, Severity::kWarning, "параметр # не читается", "GOTO/5.000,9.000,5.000"},
    };
    for (const Case& c : cases) {
        std::string program = "G1 X5 Y5 Z5 F100\n" + c.block + "\n";
        SCOPED_TRACE(c.block);
        Checked checked = checkText(program, 1);
        auto found = std::find_if(checked.findings.begin(), checked.findings.end(),
                                  [&](const Finding& f) { return f.line == 2 && f.code == c.code; });
        ASSERT_NE(found, checked.findings.end()) << listed(checked.findings);
        EXPECT_EQ(c.severity, found->severity) << found->text;
        EXPECT_NE(std::string::npos, found->text.find(c.says)) << found->text;
        std::string converted = cldataOf(program, 1);
        std::string block = converted.substr(converted.find("GOTO/5.000,5.000,5.000") + 22);
        if (c.record.empty()) {
            EXPECT_EQ(std::string::npos, block.find("GOTO/")) << converted;
        } else {
            EXPECT_NE(std::string::npos, block.find(c.record)) << converted;
        }
    }
}

// An arc that calls for more than a million points gets none in the check,
// which stays quick however large the arc, and is named with its count.
TEST(Check, AnArcBeyondThePointBudgetIsOutOfReach) {
    Checked checked = checkText("G1 X200000000000000 Y0 F1\nG3 X0 Y200000000000000 I0 J0\n", 1);
    auto found = std::find_if(checked.findings.begin(), checked.findings.end(),
                              [](const Finding& f) { return f.text.find("точек, больше 1000000") != std::string::npos; });
    ASSERT_NE(found, checked.findings.end()) << listed(checked.findings);
    EXPECT_EQ(Code::kOutOfReach, found->code);
    EXPECT_GT(found->value, 1e6);
    EXPECT_EQ(0, found->arc->points);
    for (const Finding& f : checked.findings) EXPECT_NE(Code::kArcDeviation, f.code) << "its path is not measured";
}

// Arcs of a huge radius within a quadrant, each of 200000 points: a check
// gives the arcs of a program kPointsAtStart points and kPointsPerBlock more a
// block, so its work stays within the program's size. The arcs past that are
// told so, never passed as measured.
TEST(Check, HugeArcsShareTheCheckPoints) {
    std::string program = "G1X10000000000Y0F1\n";
    long blocks = 1;
    for (; program.size() < 4000; ++blocks) program += blocks % 2 == 1 ? "G3X6967067093Y7173560909I0J0\n" : "G2X10000000000Y0I0J0\n";
    Checked checked = checkText(program, 1);
    long points = 0, measured = 0;
    std::set<long> unmeasured;
    for (const check::ArcCheck& arc : checked.arcs) {
        points += arc.points;
        if (arc.points > 0 && arc.deviationKnown) ++measured;
        if (!arc.deviationKnown) unmeasured.insert(arc.line);
    }
    EXPECT_LE(points, check::kPointsAtStart + check::kPointsPerBlock * blocks);
    EXPECT_GT(measured, 0);
    EXPECT_GT(unmeasured.size(), checked.arcs.size() / 2);
    std::set<long> told;
    for (const Finding& f : checked.findings) {
        if (f.text.find("дает всем дугам файла") != std::string::npos) told.insert(f.line);
        if (f.code == Code::kArcDeviation) {
            EXPECT_EQ(0u, unmeasured.count(f.line)) << f.text;
        }
    }
    EXPECT_EQ(unmeasured, told) << listed(checked.findings);
}

TEST(Check, StatsOfThePathAsWritten) {
    // Start at (0, 0), 10 along X at F100, a quarter of radius 10 with its
    // points, a positioning move of 5 in Z.
    Checked checked = checkText("G1 X0 Y0 F100\nX10\nG3 X0 Y10 I0 J0\nG1 G0 Z5\n", 1);
    const check::Stats& stats = checked.result.stats;
    EXPECT_EQ(4, stats.blocks);
    EXPECT_EQ(1, stats.fromRecords);
    EXPECT_EQ(1, stats.feedRecords);
    EXPECT_EQ(1, stats.surfaceRecords);
    EXPECT_EQ(1 + 13 + 1, stats.gotoRecords);
    EXPECT_EQ(3, stats.otherRecords);  // header, TOOLNO/, FINI
    EXPECT_NEAR(10 + 10 * std::numbers::pi / 2, stats.cuttingLength, 0.05);
    EXPECT_NEAR(stats.cuttingLength / 100, stats.cuttingMinutes, 1e-9);
    EXPECT_DOUBLE_EQ(5, stats.positioningLength);
    EXPECT_DOUBLE_EQ(0, stats.minimum.x);
    EXPECT_DOUBLE_EQ(10, stats.maximum.x);
    EXPECT_DOUBLE_EQ(10, stats.maximum.y);
    EXPECT_DOUBLE_EQ(5, stats.maximum.z);
    EXPECT_EQ(0, stats.lengthWithoutFeed);
}

TEST(Check, BundledExamplesAreClean) {
    const std::pair<const char*, int> examples[] = {{"vf11-bracket", 1}, {"fcqv-plate", 2}, {"ma655-cover", 3}};
    for (auto [name, machine] : examples) {
        std::string program = readFile(std::filesystem::path(KVADRIX_EXAMPLES_DIR) / (std::string(name) + ".up"));
        for (bool legacy : {false, true}) {
            Checked checked = checkText(program, machine, legacy);
            EXPECT_EQ("", listed(checked.findings)) << name << " legacy " << legacy;
            EXPECT_FALSE(checked.arcs.empty()) << name;
            for (const auto& arc : checked.arcs) EXPECT_LT(arc.deviation, 0.021) << name << " line " << arc.line;
        }
    }
}

// ---------------------------------------------------------------------------
// The deviation figure against a computation of its own: the programmed arc
// from the part program's numbers, the converted polyline from the CLDATA
// records a real conversion wrote, and the distance found by fine sampling
// of both paths, refined round every sample near the largest.

struct P {
    double x, y;
};

double distanceToSegment(P p, P a, P b) {
    double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    double t = squared == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

struct SampledArc {
    P centre;
    double radius, from, sweep;  // angles; sweep signed
    P at(double s) const { return {centre.x + radius * std::cos(from + s * sweep), centre.y + radius * std::sin(from + s * sweep)}; }
    // The nearest point of the arc: on the circle where the direction falls in the arc, else an end.
    double distance(P p) const {
        double angle = std::atan2(p.y - centre.y, p.x - centre.x);
        double into = std::fmod((angle - from) * (sweep < 0 ? -1 : 1) + 8 * std::numbers::pi, 2 * std::numbers::pi);
        if (into <= std::fabs(sweep)) return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius);
        P a = at(0), b = at(1);
        return std::min(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
    }
};

// The largest value of f on [0, 1]: a grid, then a ternary search between
// the neighbours of each of the largest local maxima of the grid.
template <typename F>
double sampledMaximum(F f, int grid, std::size_t peaksRefined) {
    std::vector<double> values(grid + 1);
    for (int i = 0; i <= grid; ++i) values[i] = f(double(i) / grid);
    std::vector<std::pair<double, int>> peaks;
    for (int i = 0; i <= grid; ++i) {
        if ((i == 0 || values[i] >= values[i - 1]) && (i == grid || values[i] >= values[i + 1])) peaks.emplace_back(values[i], i);
    }
    std::sort(peaks.rbegin(), peaks.rend());
    double best = peaks.empty() ? 0 : peaks.front().first;
    for (std::size_t k = 0; k < peaks.size() && k < peaksRefined; ++k) {
        double lo = std::max(0, peaks[k].second - 1) / double(grid), hi = std::min(grid, peaks[k].second + 1) / double(grid);
        for (int step = 0; step < 30; ++step) {
            double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
            if (f(a) < f(b)) {
                lo = a;
            } else {
                hi = b;
            }
        }
        best = std::max(best, f((lo + hi) / 2));
    }
    return best;
}

double independentDeviation(const SampledArc& arc, const std::vector<P>& polyline) {
    double toArc = 0;
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        P a = polyline[i - 1], b = polyline[i];
        toArc = std::max(toArc, sampledMaximum([&](double t) { return arc.distance({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}); }, 16, 2));
    }
    double fromArc = sampledMaximum(
        [&](double s) {
            P p = arc.at(s);
            double nearest = std::hypot(p.x - polyline[0].x, p.y - polyline[0].y);
            for (std::size_t i = 1; i < polyline.size(); ++i) nearest = std::min(nearest, distanceToSegment(p, polyline[i - 1], polyline[i]));
            return nearest;
        },
        200, 8);
    return std::max(toArc, fromArc);
}

struct OutputSink final : BlockObserver {
    std::string output;
    void recordWritten(std::string_view bytes) override { output += bytes; }
    void blockConverted(const BlockReport&) override {}
};

// The GOTO/ points after the program's SURFACE/ record.
std::vector<P> arcPoints(const std::string& cldata) {
    std::vector<P> points;
    std::size_t at = cldata.find("SURFACE/");
    if (at == std::string::npos) return points;
    while ((at = cldata.find("GOTO/", at)) != std::string::npos) {
        at += 5;
        P p;
        std::sscanf(cldata.c_str() + at, "%lf,%lf", &p.x, &p.y);
        points.push_back(p);
    }
    return points;
}

TEST(Check, DeviationAgreesWithAnIndependentMeasureOnGeneratedArcs) {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> unit(0.05, 0.95), radii(1, 15), centres(-50, 50);
    int measured = 0, deviating = 0;
    double worst = 0;
    for (int machine = 1; machine <= 3; ++machine) {
        // Numbers as typed: thousandths on machine 3, three decimals elsewhere.
        double typed = machine == 3 ? 1 : 0.001, scale = machine == 3 ? 0.001 : 1;
        auto word = [&](char letter, double value) {
            char text[64];
            std::snprintf(text, sizeof text, "%c%.*f", letter, machine == 3 ? 0 : 3, std::round(value / scale / typed) * typed);
            return std::string(text);
        };
        auto read = [&](double value) { return std::round(value / scale / typed) * typed * scale; };
        for (bool legacy : {false, true}) {
            for (int direction : {2, 3}) {
                for (int from = 0; from < 4; ++from) {
                    for (int to = 0; to < 4; ++to) {
                        for (int n = 0; n < 53; ++n) {
                            P centre{read(centres(random)), read(centres(random))};
                            double radius = radii(random);
                            double a0 = (from + unit(random)) * std::numbers::pi / 2;
                            double a1 = (to + unit(random)) * std::numbers::pi / 2;
                            P start{read(centre.x + radius * std::cos(a0)), read(centre.y + radius * std::sin(a0))};
                            P end{read(centre.x + radius * std::cos(a1)), read(centre.y + radius * std::sin(a1))};
                            double i = machine == 2 ? centre.x - start.x : centre.x;
                            double j = machine == 2 ? centre.y - start.y : centre.y;
                            std::string program = "G1 " + word('X', start.x) + " " + word('Y', start.y) + "\nG" +
                                                  std::to_string(direction) + " " + word('X', end.x) + " " +
                                                  word('Y', end.y) + " " + word('I', i) + " " + word('J', j) + "\n";

                            Checked checked = checkText(program, machine, legacy);
                            ASSERT_EQ(1u, checked.arcs.size()) << program;
                            const check::ArcCheck& arc = checked.arcs[0];

                            OutputSink sink;
                            convertForObserver(program, machine, legacy, sink);

                            double startAngle = std::atan2(start.y - centre.y, start.x - centre.x);
                            double endAngle = std::atan2(end.y - centre.y, end.x - centre.x);
                            double sweep = std::fmod((endAngle - startAngle) * (direction == 3 ? 1 : -1) + 4 * std::numbers::pi,
                                                     2 * std::numbers::pi);
                            if (start.x == end.x && start.y == end.y) sweep = 2 * std::numbers::pi;  // a whole turn
                            SampledArc programmed{centre, std::hypot(start.x - centre.x, start.y - centre.y), startAngle,
                                                  direction == 3 ? sweep : -sweep};
                            std::vector<P> polyline{start};
                            std::vector<P> points = arcPoints(sink.output);
                            polyline.insert(polyline.end(), points.begin(), points.end());
                            if (!points.empty()) polyline.push_back(end);

                            double expected = independentDeviation(programmed, polyline);
                            ASSERT_NEAR(expected, arc.deviation, 0.001) << program << "legacy " << legacy;
                            worst = std::max(worst, std::fabs(expected - arc.deviation));
                            deviating += arc.deviation > check::kDeviationLimit ? 1 : 0;
                            ++measured;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(measured, 10000);
    EXPECT_GT(deviating, measured / 4);  // the arcs over more than a quadrant
    std::printf("%d arcs measured, %d deviating; largest difference %.6f\n", measured, deviating, worst);
}

// A path that follows the arc, as a program whose arcs were split into
// blocks of a quadrant each is converted: about and exactly a half turn,
// where the arc's two end directions cancel, the measure must still see the
// chords' sagitta, a path stopping short, and the bare chord.
TEST(Check, DeviationOfPathsAlongArcsAboutAHalfTurn) {
    const double pi = std::numbers::pi;
    const P centre{20, -15};
    const double radius = 10, from = std::atan2(-3.739, 9.275);
    for (double sweep : {pi, pi - 1e-12, pi + 1e-12, pi - 1e-6, pi + 1e-6, 0.999 * pi, 1.001 * pi}) {
        for (bool clockwise : {false, true}) {
            SampledArc arc{centre, radius, from, clockwise ? -sweep : sweep};
            P start = arc.at(0), end = arc.at(1);
            if (sweep == pi) start = {29.275, -18.739}, end = {10.725, -11.261};
            struct Path {
                const char* name;
                int chords;     // of the arc, evenly
                double reach;   // part of the arc they cover
            };
            for (Path path : {Path{"along", 12, 1.0}, Path{"short", 12, 0.75}, Path{"chord", 1, 1.0}}) {
                std::vector<P> polyline{start};
                for (int k = 1; k < path.chords; ++k) polyline.push_back(arc.at(path.reach * k / path.chords));
                polyline.push_back(path.reach == 1 ? end : arc.at(path.reach));

                check::ArcDistance distance;
                distance.begin({{start.x, start.y}, {end.x, end.y}, {centre.x, centre.y}, clockwise});
                for (std::size_t k = 1; k < polyline.size(); ++k) distance.add({polyline[k].x, polyline[k].y});
                double measured = distance.finish();
                EXPECT_NEAR(independentDeviation(arc, polyline), measured, 0.001)
                    << path.name << " sweep " << sweep << (clockwise ? " G2" : " G3");
            }
        }
    }
}

// An arc over more than a quadrant that got no points is measured against
// its chord (and the record's end point beside the block's) exactly, not to
// a tolerance: the figure rounds to 0.001 as the true one does.
TEST(Check, DeviationOfOverQuadrantArcsWithoutPointsIsExact) {
    const double pi = std::numbers::pi;
    const P centre{-7.5, 31.25};
    const double radius = 173.316;
    for (double sweep : {0.6 * pi, pi, 1.25 * pi, 1.5 * pi, 1.99 * pi}) {
        for (bool clockwise : {false, true}) {
            SampledArc arc{centre, radius, 0.3, clockwise ? -sweep : sweep};
            P start = arc.at(0), end = arc.at(1), offEnd{end.x + 0.0004, end.y - 0.0003};
            struct Path {
                const char* name;
                std::vector<P> points;
            };
            const Path paths[] = {{"chord", {start, end}},
                                  {"end repeated", {start, end, end}},
                                  {"record's end beside the block's", {start, offEnd, end}},
                                  {"end off the circle", {start, {end.x * 1.01, end.y * 0.99}}}};
            for (const Path& path : paths) {
                check::ArcDistance distance;
                distance.begin({{start.x, start.y}, {path.points.back().x, path.points.back().y}, {centre.x, centre.y}, clockwise});
                for (std::size_t k = 1; k < path.points.size(); ++k) distance.add({path.points[k].x, path.points[k].y});
                SampledArc programmed = arc;
                P last = path.points.back();
                double endAngle = std::atan2(last.y - centre.y, last.x - centre.x);
                double turn = std::fmod((endAngle - arc.from) * (clockwise ? -1 : 1) + 4 * pi, 2 * pi);
                programmed.sweep = clockwise ? -turn : turn;
                EXPECT_NEAR(independentDeviation(programmed, path.points), distance.finish(), 1e-7)
                    << path.name << " sweep " << sweep / pi << " pi" << (clockwise ? " G2" : " G3");
            }
        }
    }
}

}  // namespace
}  // namespace kvadrix::test
