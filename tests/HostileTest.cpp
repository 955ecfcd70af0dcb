// Hostile input, end to end: answers that stop short or overflow, surprises in
// the file system, part programs of odd bytes and giant sizes, arcs of every
// radius, a console that cannot be written, and a foreign locale. Each case
// runs a built program in a fresh folder and checks the console text that
// matters, the exit status and the files left behind.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

struct Edition {
    const char* name;
    const char* program;
    bool legacy;
};

void PrintTo(const Edition& edition, std::ostream* out) { *out << edition.name; }

const Edition kEditions[] = {
    {"kvadrix", KVADRIX_PROGRAM, false},
    {"kvadrix_legacy", KVADRIX_LEGACY_PROGRAM, true},
};

enum class Outcome { kConverted, kInputFailed, kOutputFailed, kConsoleFailed };

// Without a terminal the earlier edition ends a conversion with 0 and every failure with 1.
int exitStatus(const Edition& edition, Outcome outcome) {
    switch (outcome) {
        case Outcome::kConverted: return 0;
        case Outcome::kInputFailed: return edition.legacy ? 1 : 255;
        case Outcome::kOutputFailed: return edition.legacy ? 1 : 254;
        case Outcome::kConsoleFailed: return edition.legacy ? 1 : 253;
    }
    return -1;
}

const std::string kNotFound = " Входной файл не найден!\n";
const std::string kCannotWrite = "Не может записать выходной файл !\n";
const std::string kWritten = "записан на диск!";

// The closing message of a conversion, as each edition words it.
std::string closing(const Edition& edition, const std::string& outputName) {
    return edition.legacy ? cp866("Файл  ") + outputName + cp866("  записан на диск!\n")
                          : cp866("\nФайл ") + outputName + cp866(" записан на диск!\n");
}

// A whole CLDATA file: the records are given without their indent and line end.
std::string cldata(const std::string& tool, const std::vector<std::string>& records) {
    std::string text = "3 3##\r\n      TOOLNO/" + tool + "\r\n";
    for (const std::string& record : records) text += "      " + record + "\r\n";
    return text + "      FINI";
}

// What a folder holds: a file by its bytes, a folder as "<folder>", a link as "-> target".
std::map<std::string, std::string> entries(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            found[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            found[name] = "<folder>";
        } else {
            found[name] = readFile(entry.path());
        }
    }
    return found;
}

// Where two texts part, line by line; empty when they are the same. Giant
// outputs are not printed whole.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return "";
    std::size_t at = 0;
    int line = 1;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        if (expected[at++] == '\n') ++line;
    }
    std::size_t start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    auto lineAt = [start](const std::string& text) { return text.substr(start, text.find('\n', start) - start); };
    return "line " + std::to_string(line) + ": expected \"" + lineAt(expected) + "\", got \"" + lineAt(actual) + "\"" +
           " (" + std::to_string(expected.size()) + " bytes expected, " + std::to_string(actual.size()) + " got)";
}

const std::string kPart = "G1 X1 Y2\nX3 Y4\n";
const std::vector<std::string> kPartRecords = {"FROM/1.000,2.000,0.000", "GOTO/3.000,4.000,0.000"};

// One run in a fresh folder.
class Session {
public:
    explicit Session(const std::map<std::string, std::string>& files = {}) : work_(temp_.path() / "work") {
        fs::create_directory(work_);
        for (const auto& [name, bytes] : files) writeFile(work_ / name, bytes);
    }
    const fs::path& work() const { return work_; }
    RunResult run(const Edition& edition, const std::string& answers, RunOptions options = {}) {
        RunResult result = runProgram(edition.program, work_, answers, options);
        EXPECT_FALSE(result.timedOut) << "the program hung";
        return result;
    }

private:
    TempDir temp_;
    fs::path work_;
};

class Hostile : public testing::TestWithParam<Edition> {
protected:
    const Edition& edition() const { return GetParam(); }

    // Converts `program` on machine 1 with tool T1 and checks the whole result.
    void expectConversion(const std::string& program, const std::vector<std::string>& records,
                          const std::string& answers = "PART.UP\n1\nT1\n", const std::string& tool = "T1") {
        Session session({{"PART.UP", program}});
        RunResult run = session.run(edition(), answers);
        EXPECT_EQ(0, run.status);
        EXPECT_NE(std::string::npos, run.console.find(closing(edition(), "PART_t.dat")));
        std::map<std::string, std::string> left = entries(session.work());
        EXPECT_EQ(2u, left.size()) << "only the part program and its output";
        EXPECT_TRUE(left["PART.UP"] == program) << "the part program is changed";
        EXPECT_EQ("", firstDifference(cldata(tool, records), left["PART_t.dat"]));
    }
};

// --- The answers

TEST_P(Hostile, AnswersThatEndAfterEachQuestion) {
    struct Case {
        const char* answers;
        Outcome outcome;
        const char* tool;  // in TOOLNO/ when converted
    };
    const Case cases[] = {
        {"", Outcome::kInputFailed, nullptr},     // before the file name
        {"PART.UP", Outcome::kConverted, ""},      // before the machine: machine 0, no tool
        {"PART.UP\n2", Outcome::kConverted, ""},   // before the tool
        {"PART.UP\n1\nT7", Outcome::kConverted, "T7"},  // no line end after the tool
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answers \"" << c.answers << "\"");
        Session session({{"PART.UP", kPart}});
        RunResult run = session.run(edition(), c.answers);
        EXPECT_EQ(exitStatus(edition(), c.outcome), run.status);
        if (c.outcome == Outcome::kConverted) {
            EXPECT_NE(std::string::npos, run.console.find(closing(edition(), "PART_t.dat")));
            EXPECT_EQ(cldata(c.tool, kPartRecords), readFile(session.work() / "PART_t.dat"));
        } else {
            EXPECT_NE(std::string::npos, run.console.find(cp866(kNotFound)));
            EXPECT_EQ((std::map<std::string, std::string>{{"PART.UP", kPart}}), entries(session.work()));
        }
    }
}

TEST_P(Hostile, FileSystemSurprises) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        const char* answers;
        Outcome outcome;
        std::string message;
        std::map<std::string, std::string> left;
    };
    auto part = [](const fs::path& work) { writeFile(work / "PART.UP", kPart); };
    const Case cases[] = {
        {"a missing input", [](const fs::path&) {}, "NOSUCH.UP 1 T1\n", Outcome::kInputFailed, kNotFound, {}},
        {"a directory as the input", [](const fs::path& work) { fs::create_directory(work / "parts"); },
         "parts 1 T1\n", Outcome::kInputFailed, kNotFound, {{"parts", "<folder>"}}},
        {"a directory where the output goes",
         [&](const fs::path& work) {
             part(work);
             fs::create_directory(work / "PART_t.dat");
         },
         "PART.UP 1 T1\n", Outcome::kOutputFailed, kCannotWrite, {{"PART.UP", kPart}, {"PART_t.dat", "<folder>"}}},
        {"the output a link to /dev/full",
         [&](const fs::path& work) {
             part(work);
             fs::create_symlink("/dev/full", work / "PART_t.dat");
         },
         "PART.UP 1 T1\n", Outcome::kOutputFailed, kCannotWrite, {{"PART.UP", kPart}, {"PART_t.dat", "-> /dev/full"}}},
        {"the output a link to the input",
         [&](const fs::path& work) {
             part(work);
             fs::create_symlink("PART.UP", work / "PART_t.dat");
         },
         "PART.UP 1 T1\n", Outcome::kOutputFailed, kCannotWrite, {{"PART.UP", kPart}, {"PART_t.dat", "-> PART.UP"}}},
        {"the output a second name of the input",
         [&](const fs::path& work) {
             part(work);
             fs::create_hard_link(work / "PART.UP", work / "PART_t.dat");
         },
         "PART.UP 1 T1\n", Outcome::kOutputFailed, kCannotWrite, {{"PART.UP", kPart}, {"PART_t.dat", kPart}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        c.prepare(session.work());
        RunResult run = session.run(edition(), c.answers);
        EXPECT_EQ(exitStatus(edition(), c.outcome), run.status);
        EXPECT_NE(std::string::npos, run.console.find(cp866(c.message)));
        EXPECT_EQ(std::string::npos, run.console.find(cp866(kWritten)));
        EXPECT_EQ(c.left, entries(session.work()));
    }
}

TEST_P(Hostile, LongFileNames) {
    struct Case {
        std::size_t length;
        bool exists;  // longer than a file name can be: it cannot
    };
    const Case cases[] = {{81, true}, {4096, false}, {1000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " characters");
        std::string stem(c.length - 3, 'N');
        std::string name = stem + ".UP";
        Session session;
        if (c.exists) writeFile(session.work() / name, kPart);
        RunResult run = session.run(edition(), name + "\n1\nT1\n");
        if (c.exists) {
            EXPECT_EQ(0, run.status);
            EXPECT_NE(std::string::npos, run.console.find(closing(edition(), stem + "_t.dat")));
            EXPECT_EQ((std::map<std::string, std::string>{{name, kPart}, {stem + "_t.dat", cldata("T1", kPartRecords)}}),
                      entries(session.work()));
        } else {
            EXPECT_EQ(exitStatus(edition(), Outcome::kInputFailed), run.status);
            EXPECT_NE(std::string::npos, run.console.find(cp866(kNotFound)));
            EXPECT_TRUE(entries(session.work()).empty());
        }
    }
}

TEST_P(Hostile, LongToolNamesAreCutTo39Characters) {
    for (std::size_t length : {40, 100000}) {
        SCOPED_TRACE(testing::Message() << length << " characters");
        std::string tool;
        for (std::size_t i = 0; i < length; ++i) tool += char('A' + i % 26);
        expectConversion(kPart, kPartRecords, "PART.UP\n1\n" + tool + "\n", tool.substr(0, 39));
    }
}

TEST_P(Hostile, MachineNumbersOutOfTheList) {
    struct Case {
        const char* typed;
        const char* tool;  // what becomes the tool name
        const char* from;  // G1 X1000 Y2000: machine 3 reads thousandths
    };
    const Case cases[] = {
        {"99999999999", "TOOL", "FROM/1000.000,2000.000,0.000"},
        {"-5", "TOOL", "FROM/1000.000,2000.000,0.000"},
        {"3abc", "abc", "FROM/1.000,2.000,0.000"},
        {"abc", "abc", "FROM/1000.000,2000.000,0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        expectConversion("G1 X1000 Y2000\n", {c.from}, std::string("PART.UP\n") + c.typed + "\nTOOL\n", c.tool);
    }
}

// --- The part program's bytes

struct BytesCase {
    std::string name;
    std::string program;
    std::vector<std::string> records;
};

// Lines of 97, 98 and 99 characters around the 98-character block, with LF
// and with CR LF (which counts as one character): the line ends in "Y5", and
// at 99 characters the block ends before the 5.
std::vector<BytesCase> blockLengthCases() {
    std::vector<BytesCase> cases;
    for (const char* end : {"\n", "\r\n"}) {
        for (std::size_t length : {97, 98, 99}) {
            std::string line = "G1 X1" + std::string(length - 7, ' ') + "Y5";
            const char* from = length < 99 ? "FROM/1.000,5.000,0.000" : "FROM/1.000,0.000,0.000";
            cases.push_back({std::to_string(length) + (end[0] == '\r' ? " with CR LF" : " with LF"),
                             line + end + "X2 Y2" + end, {from, "GOTO/2.000,2.000,0.000"}});
        }
    }
    return cases;
}

std::vector<BytesCase> oddByteCases() {
    std::string blanksAndDigits;
    while (blanksAndDigits.size() < 60) blanksAndDigits += " " + std::to_string((blanksAndDigits.size() / 2 + 1) % 10);
    return {
        {"a lone CR inside a line", "G1 X1\rY2\n", {"FROM/1.000,2.000,0.000"}},
        {"a CR as the last byte", "X1\nX2\r", {"FROM/1.000,0.000,0.000", "GOTO/2.000,0.000,0.000"}},
        {"a NUL in a line", std::string("X1\0Y7\nX2\n", 9), {"FROM/1.000,0.000,0.000", "GOTO/2.000,0.000,0.000"}},
        {"a NUL first in a line", std::string("\0X5\nX2\n", 7), {"FROM/2.000,0.000,0.000"}},
        {"bytes above 127", "X1 (\x8f\xe0\xae\xa3\xe0\xa0\xac\xac\xa0) Y2\n\xffX3\xff\n",
         {"FROM/1.000,2.000,0.000", "GOTO/3.000,2.000,0.000"}},
        {"a UTF-8 byte-order mark", "\xef\xbb\xbfG1 X1 Y1\nX2\n", {"FROM/1.000,1.000,0.000", "GOTO/2.000,1.000,0.000"}},
        {"a last line without line end", "G1 X1\nX2 Y3", {"FROM/1.000,0.000,0.000", "GOTO/2.000,3.000,0.000"}},
        {"the same last line with its line end", "G1 X1\nX2 Y3\n",
         {"FROM/1.000,0.000,0.000", "GOTO/2.000,3.000,0.000"}},
        // The word keeps its first 19 characters: 1e18, as single precision.
        {"60 digits after X", "G1 X1" + std::string(59, '0') + "\n", {"FROM/999999984306749440.000,0.000,0.000"}},
        {"60 blanks and digits after X", "G1 X" + blanksAndDigits + "\n", {"FROM/1.000,0.000,0.000"}},
        // The G word keeps nine digits; 4294967298 would wrap to G2 in 32 bits.
        {"30 digits after G", "G" + std::string(30, '9') + " X1 Y1\n", {"FROM/1.000,1.000,0.000"}},
        {"30 digits after G, wrapping", "G42949672980000000000000000000 X1 Y1\n", {"FROM/1.000,1.000,0.000"}},
    };
}

class HostileBytes : public Hostile {
protected:
    void check(const std::vector<BytesCase>& cases) {
        for (const BytesCase& c : cases) {
            SCOPED_TRACE(c.name);
            expectConversion(c.program, c.records);
        }
    }
};

TEST_P(HostileBytes, LinesAroundTheBlockLength) { check(blockLengthCases()); }
TEST_P(HostileBytes, OddBytes) { check(oddByteCases()); }

// A sentinel in any coordinate passes its block over, feed word included, on every machine.
TEST_P(Hostile, TheSentinelInEveryCoordinatePosition) {
    for (int machine : {1, 2, 3}) {
        for (const char* block : {"X9999999 Y6 Z7", "X5 Y9999999 Z7", "X5 Y6 Z9999999", "X5.0 Y6 Z9999999.000"}) {
            SCOPED_TRACE(testing::Message() << "machine " << machine << ", " << block);
            std::string program = std::string("G1 X1 Y1 Z1\nF300 ") + block + "\nG1 X2 Y2 Z2\n";
            std::vector<std::string> records = machine == 3
                ? std::vector<std::string>{"FROM/0.001,0.001,0.001", "GOTO/0.002,0.002,0.002"}
                : std::vector<std::string>{"FROM/1.000,1.000,1.000", "GOTO/2.000,2.000,2.000"};
            expectConversion(program, records, "PART.UP\n" + std::to_string(machine) + "\nT1\n");
        }
    }
}

// --- Giant part programs

// One line of 1,000,000 characters goes on as blocks of 98: "X<n>" padded with blanks.
TEST_P(Hostile, OneLineOfAMillionCharacters) {
    std::string line;
    std::vector<std::string> records;
    for (int n = 0; line.size() < 1000000; ++n) {
        std::string block = "X" + std::to_string(n);
        block.resize(std::min<std::size_t>(98, 1000000 - line.size()), ' ');
        line += block;
        records.push_back((n == 0 ? "FROM/" : "GOTO/") + std::to_string(n) + ".000,0.000,0.000");
    }
    ASSERT_EQ(1000000u, line.size());
    expectConversion(line, records);
}

TEST_P(Hostile, AMillionLines) {
    std::string program;
    std::vector<std::string> records;
    for (int n = 1; n <= 1000000; ++n) {
        program += "X" + std::to_string(n) + "\n";
        records.push_back((n == 1 ? "FROM/" : "GOTO/") + std::to_string(n) + ".000,0.000,0.000");
    }
    expectConversion(program, records);
}

// --- Arcs

struct Point {
    double x, y;
};

std::optional<Point> gotoPoint(const std::string& line) {
    double x, y, z;
    if (std::sscanf(line.c_str(), "      GOTO/%lf,%lf,%lf", &x, &y, &z) != 3) return std::nullopt;
    return Point{x, y};
}

// Sagitta of a chord of length `chord` on a circle of `radius`, in a form
// that stays exact for a huge radius.
double sagitta(double radius, double chord) {
    double half = chord / 2;
    return half * half / (radius + std::sqrt(radius * radius - half * half));
}

// A counter-clockwise quarter of a circle about the origin, from (R, 0) to
// (0, R); radius 0 starts at the centre and ends at (0, 1). Below a radius of
// 0.01, at 0.015 (one step passes the quarter) and past about 1e14 (the step
// rounds to nothing) only the end point is written. The output is read line
// by line: radius 1e12 writes some 200 MB.
TEST_P(Hostile, ArcsOfEveryRadius) {
    struct Case {
        const char* typed;
        bool points;  // points between the start and the end
    };
    const Case cases[] = {{"0", false},      {"0.005", false},         {"0.015", false},
                          {"1000000", true}, {"1000000000000", true}, {"1000000000000000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.typed);
        double radius = std::stof(c.typed);  // the program reads single precision
        std::string end = radius == 0 ? "X0 Y1" : std::string("X0 Y") + c.typed;
        Session session({{"PART.UP", std::string("G1 X") + c.typed + " Y0\nG3 " + end + " I0 J0\n"}});
        RunOptions options;
        options.timeoutSeconds = 300;
        RunResult run = session.run(edition(), "PART.UP\n1\nT1\n", options);
        EXPECT_EQ(0, run.status);
        EXPECT_NE(std::string::npos, run.console.find(closing(edition(), "PART_t.dat")));

        std::ifstream out(session.work() / "PART_t.dat", std::ios::binary);
        std::vector<std::string> head(4);
        for (std::string& line : head) std::getline(out, line);
        char radiusText[64];
        std::snprintf(radiusText, sizeof radiusText, "%.3f", radius);
        EXPECT_EQ(std::string("      FROM/") + radiusText + ",0.000,0.000\r", head[2]);
        EXPECT_EQ(std::string("      SURFACE/0.000,0.000,0.000,0.00,0.00,1.00,") + radiusText + "\r", head[3]);

        // Every point on the circle, turning counter-clockwise, no chord
        // straying more than the tolerance and none much less.
        Point previous{radius, 0};
        double previousAngle = 0;
        std::vector<double> sagittas;
        std::size_t offCircle = 0;
        std::size_t notTurning = 0;
        std::string line;
        std::string last;
        while (std::getline(out, line) && line != "      FINI") {
            std::optional<Point> point = gotoPoint(line);
            ASSERT_TRUE(point.has_value()) << line;
            sagittas.push_back(sagitta(radius, std::hypot(point->x - previous.x, point->y - previous.y)));
            double angle = std::atan2(point->y, point->x);
            if (std::fabs(std::hypot(point->x, point->y) - radius) > 0.0015 + radius * 1e-15) ++offCircle;
            if (!(angle > previousAngle)) ++notTurning;
            previous = *point;
            previousAngle = angle;
            last = line;
        }
        EXPECT_EQ("      FINI", line) << "the output ends in FINI";
        EXPECT_FALSE(std::getline(out, line)) << "nothing after FINI";
        EXPECT_EQ(std::string("      GOTO/0.000,") + (radius == 0 ? "1.000" : radiusText) + ",0.000\r", last)
            << "the programmed end point closes the arc";
        if (!c.points) {
            EXPECT_EQ(1u, sagittas.size()) << "only the end point";
            continue;
        }
        EXPECT_EQ(0u, offCircle) << "points off the circle";
        EXPECT_EQ(0u, notTurning) << "points not turning counter-clockwise";
        for (std::size_t i = 0; i < sagittas.size(); ++i) {
            ASSERT_LE(sagittas[i], 0.02 * 1.001) << "chord " << i << " of " << sagittas.size();
            if (i + 1 < sagittas.size()) {
                ASSERT_GE(sagittas[i], 0.019) << "chord " << i << " of " << sagittas.size();
            }
        }
    }
}

// --- A console that cannot be written

// Killed by SIGPIPE at the first prompt, or converting to the end without
// anyone told: either way no output may look complete that is not.
TEST_P(Hostile, ConsoleThatCannotBeWritten) {
    struct Case {
        const char* name;
        ConsoleTarget target;
        bool ignoreBrokenPipe;
        std::optional<Outcome> outcome;  // none: ended by SIGPIPE before the input is opened
    };
    const Case cases[] = {
        {"a closed pipe", ConsoleTarget::kClosedPipe, false, std::nullopt},
        {"a closed pipe, SIGPIPE ignored", ConsoleTarget::kClosedPipe, true, Outcome::kConsoleFailed},
        {"/dev/full", ConsoleTarget::kPath, false, Outcome::kConsoleFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({{"PART.UP", kPart}});
        RunOptions options;
        options.console = c.target;
        options.consolePath = "/dev/full";
        options.ignoreBrokenPipe = c.ignoreBrokenPipe;
        RunResult run = session.run(edition(), "PART.UP\n1\nT1\n", options);
        auto left = entries(session.work());
        if (c.outcome) {
            EXPECT_EQ(exitStatus(edition(), *c.outcome), run.status);
            EXPECT_EQ(cldata("T1", kPartRecords), left["PART_t.dat"]);
        } else {
            EXPECT_EQ(128 + SIGPIPE, run.status);
            EXPECT_EQ((std::map<std::string, std::string>{{"PART.UP", kPart}}), left);
        }
    }
}

// --- A foreign locale

// The environment that makes ru_RU.UTF-8 loadable: nothing when the system
// has it, else LOCPATH to a copy built with localedef in `scratch`. Whether it
// loads is asked of locale(1), in a process of its own.
std::optional<std::vector<std::string>> russianLocale(const fs::path& scratch) {
    auto loads = [](const std::string& environment) {
        std::string command = "env " + environment + " LC_ALL=ru_RU.UTF-8 locale decimal_point 2>/dev/null";
        std::FILE* answer = popen(command.c_str(), "r");
        if (answer == nullptr) return false;
        char text[16] = {};
        bool comma = std::fgets(text, sizeof text, answer) != nullptr && std::string(text) == ",\n";
        return pclose(answer) == 0 && comma;
    };
    if (loads("")) return std::vector<std::string>{};
    std::string locpath = "LOCPATH=" + scratch.string();
    std::string command = "localedef -i ru_RU -f UTF-8 '" + (scratch / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1 || !loads("'" + locpath + "'")) return std::nullopt;
    return std::vector<std::string>{locpath};
}

// The decimal comma of ru_RU must never reach a number read or written, nor
// the console bytes.
TEST_P(Hostile, SameBytesUnderARussianLocale) {
    TempDir scratch;
    std::optional<std::vector<std::string>> russian = russianLocale(scratch.path());
    if (!russian) GTEST_SKIP() << "ru_RU.UTF-8 is not installed and localedef cannot build it (Debian package locales)";
    russian->push_back("LC_ALL=ru_RU.UTF-8");

    const std::string program =
        "N1 G1 X10.5 Y0 Z-5.25 F100.5\n"
        "N2 G2 X20.5 Y-10 I20.5 J0\n"
        "N3 G3 X20.5 Y-10 I30 J-10\n"  // a whole circle: the warning
        "N4 G1 X-0.125 Y3.0625\n";
    std::map<std::string, std::string> results[2];
    std::string consoles[2];
    int statuses[2];
    const std::vector<std::string> environments[2] = {{"LC_ALL=C"}, *russian};
    for (int i = 0; i < 2; ++i) {
        Session session({{"PART.UP", program}});
        RunOptions options;
        options.environment = environments[i];
        RunResult run = session.run(edition(), "PART.UP\n1\nT1\n", options);
        results[i] = entries(session.work());
        consoles[i] = run.console;
        statuses[i] = run.status;
    }
    EXPECT_EQ(0, statuses[0]);
    EXPECT_EQ(statuses[0], statuses[1]);
    EXPECT_EQ(consoles[0], consoles[1]);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(std::string::npos, results[1]["PART_t.dat"].find("FEDRAT/100.5\r\n"));
    EXPECT_NE(std::string::npos, consoles[1].find(cp866("Окружность не разбита на четверти")));
}

std::string editionName(const testing::TestParamInfo<Edition>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Editions, Hostile, testing::ValuesIn(kEditions), editionName);
INSTANTIATE_TEST_SUITE_P(Editions, HostileBytes, testing::ValuesIn(kEditions), editionName);

}  // namespace
}  // namespace kvadrix::test
