// kvadrix-plot's reading of CLDATA files, its telling of arc points from
// straight moves in real Kvadrix output, the arcs it lists for a second
// look, and what its picture contains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "Arcs.h"
#include "Cldata.h"
#include "Convert.h"
#include "Run.h"
#include "Svg.h"
#include "SvgPath.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;
using plot::Arc;
using plot::Cldata;
using plot::FormatError;

const std::string kHead = "3 3##\r\n      TOOLNO/T1\r\n";
const std::string kFini = "      FINI";

std::string exampleOutput(const std::string& name) { return readFile(fs::path(KVADRIX_EXAMPLES_DIR) / (name + "_t.dat")); }

const char* const kExamples[] = {"vf11-bracket", "fcqv-plate", "ma655-cover"};

// ---------------------------------------------------------------------------
// Files that are not Kvadrix's CLDATA: refused with the line at fault.

struct Malformed {
    const char* what;
    std::string text;
    int line;             // the line the message names; 0 for the file as a whole
    const char* message;  // a part of the message
};

std::string binaryGarbage() {
    std::mt19937 random(7);
    std::string bytes(4096, '\0');
    for (char& byte : bytes) byte = char(random());
    return bytes;
}

const Malformed kMalformed[] = {
    {"empty file", "", 0, "файл пуст: это не файл CLDATA, записанный Kvadrix"},
    {"binary garbage", binaryGarbage(), 1, "это не файл CLDATA, записанный Kvadrix"},
    {"a part program", "%\r\nN1 G1 X10 Y0 F100\r\n", 1, "первая строка \"%\", а не \"3 3##\""},
    {"header only", "3 3##\r\n", 1, "запись TOOLNO/"},
    {"no TOOLNO/", "3 3##\r\n      GOTO/1.000,2.000,3.000\r\n" + kFini, 2, "второй строкой должна быть запись TOOLNO/, а не \"      GOTO/1.000,2.000,3.000\""},
    {"second TOOLNO/", kHead + "      TOOLNO/T2\r\n" + kFini, 3, "вторая запись TOOLNO/"},
    {"unknown record", kHead + "      RAPID\r\n" + kFini, 3, "Kvadrix не пишет такой записи: \"RAPID\""},
    {"unknown keyword", kHead + "      CIRCLE/1,2,3\r\n" + kFini, 3, "не пишет такой записи"},
    {"two numbers", kHead + "      GOTO/1.000,2.000\r\n" + kFini, 3, "в записи GOTO/ через запятую должно быть чисел: 3, а здесь 2"},
    {"four numbers", kHead + "      GOTO/1.000,2.000,3.000,4.000\r\n" + kFini, 3, "чисел: 3, а здесь больше"},
    {"empty number", kHead + "      GOTO/1.000,,3.000\r\n" + kFini, 3, "в записи GOTO/ \"\" - не число в том виде, в каком его пишет Kvadrix"},
    {"trailing comma", kHead + "      FROM/1.000,2.000,3.000,\r\n" + kFini, 3, "в записи FROM/ через запятую должно быть чисел: 3, а здесь больше"},
    {"two points", kHead + "      GOTO/1.0.0,2.000,3.000\r\n" + kFini, 3, "- не число"},
    {"exponent", kHead + "      GOTO/1e5,2.000,3.000\r\n" + kFini, 3, "- не число"},
    {"nan", kHead + "      GOTO/nan,2.000,3.000\r\n" + kFini, 3, "- не число"},
    {"infinity", kHead + "      GOTO/1.000,-inf,3.000\r\n" + kFini, 3, "- не число"},
    {"double sign", kHead + "      GOTO/--1.000,2.000,3.000\r\n" + kFini, 3, "- не число"},
    {"sign alone", kHead + "      GOTO/-,2.000,3.000\r\n" + kFini, 3, "- не число"},
    {"huge number", kHead + "      GOTO/1" + std::string(400, '0') + ".000,2.000,3.000\r\n" + kFini, 3, "за пределами чисел, которые пишет Kvadrix"},
    {"beyond Kvadrix's numbers", kHead + "      GOTO/1" + std::string(120, '0') + ",0,0\r\n" + kFini, 3, "в записи GOTO/ число \"1000000000000000000000000000000000000000...\" за пределами"},
    {"feed without number", kHead + "      FEDRAT/\r\n" + kFini, 3, "в записи FEDRAT/ \"\" - не число"},
    {"surface axis", kHead + "      SURFACE/0.000,0.000,0.000,0.00,1.00,0.00,5.000\r\n      GOTO/5.000,0.000,0.000\r\n" + kFini, 3, "ось окружности SURFACE/ должна быть 0,0,1 или 0,0,-1"},
    {"negative radius", kHead + "      SURFACE/0.000,0.000,0.000,0.00,0.00,1.00,-5.000\r\n      GOTO/5.000,0.000,0.000\r\n" + kFini, 3, "радиус окружности SURFACE/ отрицательный"},
    {"surface before fini", kHead + "      SURFACE/0.000,0.000,0.000,0.00,0.00,1.00,5.000\r\n" + kFini, 3, "за записью SURFACE/ не идут записи GOTO/ ее дуги (следом идет FINI)"},
    {"surface before feed", kHead + "      SURFACE/0.000,0.000,0.000,0.00,0.00,1.00,5.000\r\n      FEDRAT/10.0\r\n      GOTO/5.000,0.000,0.000\r\n" + kFini, 3, "(следом идет FEDRAT)"},
    {"surface before from", kHead + "      SURFACE/0.000,0.000,0.000,0.00,0.00,-1.00,5.000\r\n      FROM/5.000,0.000,0.000\r\n" + kFini, 3, "(следом идет FROM)"},
    {"missing FINI", kHead + "      GOTO/1.000,2.000,3.000\r\n", 3, "файл кончается без FINI: он обрезан или записан не Kvadrix"},
    {"text after FINI", kHead + kFini + "\r\n      GOTO/1.000,2.000,3.000\r\n", 4, "после FINI есть текст: \"GOTO/1.000,2.000,3.000\""},
    {"long line", kHead + "      GOTO/" + std::string(5000, '1') + ",2.000,3.000\r\n" + kFini, 3, "строка длиннее любой записи Kvadrix (больше 1000 символов): это не файл CLDATA"},
    {"endless first line", std::string(300000, 'x'), 1, "строка длиннее любой записи Kvadrix"},
};

class MalformedFile : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedFile, IsRefusedWithItsLine) {
    const Malformed& bad = GetParam();
    try {
        plot::parseCldata(bad.text);
        FAIL() << bad.what << " was read";
    } catch (const FormatError& error) {
        EXPECT_EQ(bad.line, error.line()) << error.what();
        EXPECT_NE(std::string::npos, std::string(error.what()).find(bad.message)) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedFile, testing::ValuesIn(kMalformed), [](const auto& info) {
    return testName(info.param.what);
});

TEST(CutShortFile, EveryPrefixOfAnExampleIsRefused) {
    for (const char* example : kExamples) {
        std::string whole = exampleOutput(example);
        ASSERT_NO_THROW(plot::parseCldata(whole)) << example;
        for (std::size_t length = 0; length < whole.size(); ++length) {
            EXPECT_THROW(plot::parseCldata(whole.substr(0, length)), FormatError) << example << " cut to " << length;
        }
    }
}

// Random damage to a real file is either read or refused, never anything
// else; what is read can be drawn. Under the sanitizers this is where a bad
// index would show.
TEST(DamagedFile, IsReadOrRefusedNeverMore) {
    std::string whole = exampleOutput("vf11-bracket");
    std::mt19937 random(2024);
    const char alphabet[] = "0123456789.,-+/ \r\nGOTSURFACEFINIDL\x00\xff";
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = whole;
        int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
                case 1: text.erase(at, 1 + random() % 8); break;
                default: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
            }
            if (text.empty()) text = "3";
        }
        try {
            plot::parseCldata(text);
            std::string svg = plot::renderSvg(text, "damaged");
            expectThinnedPath(cldataPoints(text), svg);
            ++read;
        } catch (const FormatError&) {
        }
    }
    EXPECT_GT(read, 0) << "some damage (a digit for a digit) leaves a readable file";
}

// ---------------------------------------------------------------------------
// What is accepted besides Kvadrix's own bytes.

TEST(Reading, TakesLineFeedsBlankLinesAndALineEndAfterFini) {
    std::string text = "3 3##\n      TOOLNO/\n\n      FROM/-0.000,+1.5,7\n   GOTO/ 1.000 , -.500 ,0.\n      FINI\n\n";
    Cldata data = plot::parseCldata(text);
    EXPECT_EQ("", data.tool);
    ASSERT_EQ(2u, data.points.size());
    EXPECT_TRUE(data.points[0].from);
    EXPECT_EQ("-0.000", data.textOf(data.points[0].x));
    EXPECT_EQ(1.5, data.points[0].y.value);
    EXPECT_EQ(-0.5, data.points[1].y.value);
    EXPECT_EQ(5, data.points[1].line);
}

TEST(Reading, TakesTheLargestNumbersKvadrixWrites) {
    // A float's largest value, as X, Y, Z and centre words can carry it.
    const std::string big = "340282346638528859811704183484516925440.000";
    std::string text = kHead + "      FROM/" + big + ",-" + big + ",0.000\r\n      SURFACE/" + big +
                       ",0.000,0.000,0.00,0.00,-1.00," + big + "\r\n      GOTO/0.000,0.000,0.000\r\n" + kFini;
    Cldata data = plot::parseCldata(text);
    EXPECT_EQ(3.4028234663852886e38, data.points[0].x.value);
    EXPECT_EQ(big, data.textOf(data.circles[0].radius));
    std::string svg = plot::renderSvg(text, "big");
    EXPECT_EQ(std::string::npos, svg.find("nan"));
    EXPECT_EQ(std::string::npos, svg.find("inf"));
}

// ---------------------------------------------------------------------------
// Arc points told from straight moves in what the decoder really writes.

struct XY {
    double x, y;
};

std::string number(double value, double scale) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value / scale);
    return text;
}

// A straight move to `start`, the arc, and a straight move to `after`.
std::string arcProgram(int machine, int mode, XY start, XY end, XY centre, XY after) {
    double scale = machine == kMachineThousandths ? 0.001 : 1.0;
    XY words = machine == kMachineIncremental ? XY{centre.x - start.x, centre.y - start.y} : centre;
    return "N1 G1 X" + number(start.x, scale) + " Y" + number(start.y, scale) + " F100\nN2 G" + std::to_string(mode) +
           " X" + number(end.x, scale) + " Y" + number(end.y, scale) + " I" + number(words.x, scale) + " J" +
           number(words.y, scale) + "\nN3 G1 X" + number(after.x, scale) + " Y" + number(after.y, scale) + "\n";
}

struct QuarterArc {
    int machine;
    double radius;
    XY centre = {12.5, -7.25};  // every coordinate a float holds exactly
};

void PrintTo(const QuarterArc& arc, std::ostream* out) {
    *out << "machine " << arc.machine << ", radius " << arc.radius << " about " << arc.centre.x << "," << arc.centre.y;
}

class QuarterArcs : public testing::TestWithParam<QuarterArc> {};

// Every quadrant in both directions: the approximation points are all found,
// the programmed end point closes the arc, and the straight move after it,
// even to another point of the same circle, is no part of it.
TEST_P(QuarterArcs, PointsEndAtTheProgrammedEndPoint) {
    const int machine = GetParam().machine;
    const double r = GetParam().radius;
    const XY centre = GetParam().centre;
    auto onCircle = [&](int quarter) {
        double angle = quarter * M_PI / 2;
        return XY{centre.x + r * std::round(std::cos(angle)), centre.y + r * std::round(std::sin(angle))};
    };
    for (int mode : {2, 3}) {
        for (int quadrant = 1; quadrant <= 4; ++quadrant) {
            int from = mode == 3 ? quadrant - 1 : quadrant, to = mode == 3 ? quadrant : quadrant - 1;
            for (XY after : {XY{centre.x + 3.3 * r + 1, centre.y - 0.7}, onCircle(to + 2)}) {
                std::string program = arcProgram(machine, mode, onCircle(from), onCircle(to), centre, after);
                Conversion run = convert(program, machine);
                SCOPED_TRACE(program);
                ASSERT_EQ("", run.console);
                Cldata data = plot::parseCldata(run.output);
                std::vector<Arc> arcs = plot::readArcs(data);
                ASSERT_EQ(1u, arcs.size());
                // FROM/ start, the approximation points, the end point, the move after.
                std::size_t approximation = data.points.size() - 3;
                EXPECT_EQ(1u, arcs[0].firstPoint);
                EXPECT_EQ(approximation, arcs[0].pointCount);
                EXPECT_EQ(data.points.size() - 2, arcs[0].closing);
                EXPECT_FALSE(arcs[0].deservesLook()) << "offset " << arcs[0].closingOffset;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Radii, QuarterArcs,
                         testing::Values(QuarterArc{1, 0.05}, QuarterArc{1, 0.3}, QuarterArc{1, 1}, QuarterArc{1, 7.5},
                                         QuarterArc{1, 250}, QuarterArc{1, 40000},
                                         QuarterArc{1, 134217728, {1024, -2048}},
                                         QuarterArc{2, 0.3}, QuarterArc{2, 15}, QuarterArc{2, 12345.75},
                                         QuarterArc{3, 0.25}, QuarterArc{3, 22.5}, QuarterArc{3, 9000}),
                         [](const auto& info) {
                             return testName("machine" + std::to_string(info.param.machine) + "_r" +
                                             number(info.param.radius, 1));
                         });

// An arc that starts the program starts at the origin.
TEST(ArcPoints, TheFirstArcStartsAtTheOrigin) {
    Conversion run = convert("G2 X10 Y10 I10 J0\nG1 X20\n", 1);
    Cldata data = plot::parseCldata(run.output);
    ASSERT_EQ(1u, data.circles.size());
    std::vector<Arc> arcs = plot::readArcs(data);
    EXPECT_EQ(0.0, arcs[0].startX);
    EXPECT_EQ(0.0, arcs[0].startY);
    EXPECT_EQ(0u, arcs[0].firstPoint);
    EXPECT_EQ(12u, arcs[0].pointCount);
    EXPECT_EQ(data.points.size() - 2, arcs[0].closing);
    EXPECT_FALSE(arcs[0].deservesLook());
}

// When the end point falls on a chord step, the last point of the arc is
// still its closing point, also with nothing after it.
TEST(ArcPoints, AnEndPointOnAChordStepClosesTheArc) {
    double step = plot::chordAngle(10);
    std::string text = kHead + "      FROM/10.000,0.000,0.000\r\n      SURFACE/0.000,0.000,0.000,0.00,0.00,1.00,10.000\r\n";
    for (int k = 1; k <= 5; ++k) {
        char record[80];
        std::snprintf(record, sizeof record, "      GOTO/%.3f,%.3f,0.000\r\n", 10 * std::cos(k * step), 10 * std::sin(k * step));
        text += record;
    }
    for (const std::string& after : {std::string(""), std::string("      FEDRAT/100.0\r\n      GOTO/0.000,0.000,0.000\r\n")}) {
        Cldata data = plot::parseCldata(text + after + kFini);
        std::vector<Arc> arcs = plot::readArcs(data);
        EXPECT_EQ(4u, arcs[0].pointCount);
        EXPECT_EQ(5u, arcs[0].closing);
        EXPECT_FALSE(arcs[0].deservesLook());
    }
}

// A G0 block after an arc is another arc: this one goes from (0, 10) to
// (50, 50) and is swept from (0, -10), the wrong side of its circle. Its
// points are still found, and the far end point is what is wrong with it.
TEST(ArcPoints, PointsSweptFromAnotherPointOfTheCircleAreTheArcs) {
    Conversion run = convert("G1 X10 Y0 F100\nG3 X0 Y10 I0 J0\nG0 X50 Y50\nG1 X60\n", 1);
    Cldata data = plot::parseCldata(run.output);
    std::vector<Arc> arcs = plot::readArcs(data);
    ASSERT_EQ(2u, arcs.size()) << run.output;
    EXPECT_FALSE(arcs[0].deservesLook());
    EXPECT_EQ(data.points.size() - 2, arcs[1].closing) << run.output;
    EXPECT_EQ(arcs[1].closing - arcs[1].firstPoint, arcs[1].pointCount);
    EXPECT_GE(arcs[1].pointCount, 2u);
    EXPECT_TRUE(arcs[1].closingOffCircle());
    EXPECT_NEAR(std::hypot(50, 50) - 10, arcs[1].closingOffset, 0.001);
}

// ---------------------------------------------------------------------------
// The arcs that deserve a second look, from real conversions on machine 1.

struct ReviewCase {
    const char* what;
    std::string program;
    bool offCircle;
    bool bare;
};

const ReviewCase kReviewCases[] = {
    {"quarter arc", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG1 X-5\n", false, false},
    {"end point 0.03 outside", "G1 X10 Y0\nG3 X0 Y10.03 I0 J0\nG1 X-5\n", true, false},
    {"end point 0.03 inside", "G1 X10 Y0\nG3 X0 Y9.97 I0 J0\nG1 X-5\n", true, false},
    {"end point 0.015 outside", "G1 X10 Y0\nG3 X0 Y10.015 I0 J0\nG1 X-5\n", false, false},
    {"arc over part of a quadrant", "G1 X10 Y0\nG2 X8 Y-6 I0 J0\nG1 X-5\n", false, false},
    {"wrong centre", "G1 X10 Y0\nG2 X0 Y-10 I0.5 J0\nG1 X-5\n", true, false},
    {"semicircle in one block", "G1 X10 Y0\nG3 X-10 Y0 I0 J0\nG1 Y-5\n", false, true},
    {"three quarters in one block", "G1 X10 Y0\nG3 X0 Y-10 I0 J0\nG1 Y-15\n", false, true},
    {"small semicircle", "G1 X0.5 Y0\nG3 X-0.5 Y0 I0 J0\nG1 Y-5\n", false, false},
    {"short arc of radius 2", "G1 X2 Y0\nG3 X1.99 Y0.2 I0 J0\nG1 X-5\n", false, true},
    {"short arc of radius 0.9", "G1 X0.9 Y0\nG3 X0.89 Y0.1 I0 J0\nG1 X-5\n", false, false},
};

class Review : public testing::TestWithParam<ReviewCase> {};

TEST_P(Review, ListsTheArcsThatDeserveASecondLook) {
    const ReviewCase& review = GetParam();
    Conversion run = convert(review.program, 1);
    Cldata data = plot::parseCldata(run.output);
    std::vector<Arc> arcs = plot::readArcs(data);
    ASSERT_EQ(1u, arcs.size()) << run.output;
    EXPECT_EQ(review.offCircle, arcs[0].closingOffCircle()) << arcs[0].closingOffset << "\n" << run.output;
    EXPECT_EQ(review.bare, arcs[0].bare()) << run.output;
    // The move after the arc is never taken for its closing point.
    EXPECT_EQ(data.points.size() - 2, arcs[0].closing) << run.output;

    std::string svg = plot::renderSvg(run.output, "review");
    bool marked = svg.find("<circle", svg.find("id=\"review\"")) < svg.find("</g>", svg.find("id=\"review\""));
    EXPECT_EQ(review.offCircle || review.bare, marked);
}

INSTANTIATE_TEST_SUITE_P(Cases, Review, testing::ValuesIn(kReviewCases), [](const auto& info) {
    return testName(info.param.what);
});

// ---------------------------------------------------------------------------
// The bundled examples: the arcs Kvadrix wrote for them are sound.

TEST(BundledExamples, ArcPointsLieOnTheirCirclesWithinTheSagitta) {
    for (const char* example : kExamples) {
        Cldata data = plot::parseCldata(exampleOutput(example));
        std::vector<Arc> arcs = plot::readArcs(data);
        ASSERT_FALSE(arcs.empty()) << example;
        for (const Arc& arc : arcs) {
            const plot::Circle& c = data.circles[arc.circle];
            double cx = c.centreX.value, cy = c.centreY.value, r = c.radius.value;
            SCOPED_TRACE(std::string(example) + " line " + std::to_string(c.line));
            EXPECT_FALSE(arc.deservesLook());
            EXPECT_NEAR(r, std::hypot(arc.startX - cx, arc.startY - cy), 0.001) << "the radius is the start's";
            double x = arc.startX, y = arc.startY;
            for (std::size_t i = arc.firstPoint; i <= arc.closing; ++i) {
                const plot::Point& p = data.points[i];
                EXPECT_NEAR(r, std::hypot(p.x.value - cx, p.y.value - cy), 0.001);
                double halfChord = std::hypot(p.x.value - x, p.y.value - y) / 2;
                EXPECT_LE(r - std::sqrt(r * r - halfChord * halfChord), 0.02 + 0.001);
                x = p.x.value;
                y = p.y.value;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The picture.

TEST(Picture, PathVisitsThePointsOfTheFileInOrderAPixelApart) {
    std::vector<std::string> texts;
    for (const char* example : kExamples) texts.push_back(exampleOutput(example));
    // An arc before any straight move, a FROM/ after it, negative zeros.
    texts.push_back(convert("G2 X-10 Y0 I-10 J-10\nG1 X-10 Y-0.0001\nX0 Y0 Z5\n", 1).output);
    texts.push_back(kHead + kFini);
    // Points far closer than a pixel, on a path a thousand times longer than they are apart.
    std::string dense = kHead;
    for (int i = 0; i <= 20000; ++i) dense += "      GOTO/" + std::to_string(i / 20) + "." + std::to_string(i % 20 * 5 + 100).substr(1) + ",0.000,0.000\r\n";
    texts.push_back(dense + kFini);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 200));
        expectThinnedPath(cldataPoints(text), plot::renderSvg(text, "picture"));
    }
    // 1000 long, a pixel 1.2: some 1700 half pixels, not 20000 points.
    EXPECT_LT(pathPoints(plot::renderSvg(texts.back(), "dense"), "cutter-path").size(), 2000u);
}

TEST(Picture, MarksTheApproximationPointsOnTheirCircles) {
    Cldata data = plot::parseCldata(exampleOutput("vf11-bracket"));
    std::string svg = plot::renderSvg(exampleOutput("vf11-bracket"), "bracket");
    std::vector<PointText> dots = pathPoints(svg, "arc-points");
    // Quarter arcs of radius 10 get 12 points each, those of radius 15 get 15.
    EXPECT_EQ(4u * 12 + 2 * 15, dots.size());
    for (const PointText& dot : dots) {
        double x = std::stod(dot.first), y = std::stod(dot.second);
        bool onACircle = false;
        for (const plot::Circle& c : data.circles) {
            onACircle |= std::fabs(std::hypot(x - c.centreX.value, y - c.centreY.value) - c.radius.value) < 0.001;
        }
        EXPECT_TRUE(onACircle) << dot.first << "," << dot.second;
    }
    EXPECT_NE(std::string::npos, svg.find("id=\"start\" cx=\"10.000\" cy=\"-15.000\""));
    EXPECT_NE(std::string::npos, svg.find("id=\"scale-bar\""));
    std::size_t circles = 0, end = svg.find("</g>", svg.find("id=\"circles\""));
    for (std::size_t at = svg.find("id=\"circles\""); (at = svg.find("<circle cx", at + 1)) < end;) ++circles;
    EXPECT_EQ(5u, circles) << "four corners and the notch, whose two quarters share a circle";
}

struct TextCase {
    std::string bytes;
    std::string xml;
};

TEST(Picture, WritesAnyToolNameAsValidText) {
    const TextCase cases[] = {
        {"EM10", "EM10"},
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'"},
        // Фреза in code page 866, whose middle bytes alone would pass for UTF-8.
        {"\x94\xe0\xa5\xa7\xa0", "\xd0\xa4\xd1\x80\xd0\xb5\xd0\xb7\xd0\xb0"},
        {"\xd0\xa4\xd1\x80\xd0\xb5\xd0\xb7\xd0\xb0", "\xd0\xa4\xd1\x80\xd0\xb5\xd0\xb7\xd0\xb0"},  // and in UTF-8
        {"\xf0\xf1", "\xd0\x81\xd1\x91"},                                                    // Ё ё
        {std::string("t\x01\x1f\x7f\0x", 6), "t????x"},
        // Not UTF-8, so code page 866: box drawing and bytes that are no
        // letter there become '?', the rest are letters (п э а А).
        {"\xb0\xff\xc0\xaf\xed\xa0\x80", "???\xd0\xbf\xd1\x8d\xd0\xb0\xd0\x90"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.xml, plot::xmlText(c.bytes)) << plot::quote(c.bytes);
}

}  // namespace
}  // namespace kvadrix::test
