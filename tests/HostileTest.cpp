// Hostile input, end to end: answers that stop short or overflow, surprises in
// the file system, part programs of odd bytes and giant sizes, arcs of every
// radius, a console that cannot be written, and a foreign locale. Each case
// runs a built program in a fresh folder and checks the console text that
// matters, the exit status and the files left behind.
#include <gtest/gtest.h>


#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <thread>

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

enum class Outcome { kConverted, kInputFailed, kOutputFailed, kConsoleFailed, kArcRefused };

// Without a terminal the earlier edition ends a conversion with 0 and every failure with 1.
int exitStatus(const Edition& edition, Outcome outcome) {
    switch (outcome) {
        case Outcome::kConverted: return 0;
        case Outcome::kInputFailed: return edition.legacy ? 1 : 255;
        case Outcome::kOutputFailed: return edition.legacy ? 1 : 254;
        case Outcome::kConsoleFailed: return edition.legacy ? 1 : 253;
        case Outcome::kArcRefused: return edition.legacy ? 1 : 252;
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

// One run in a fresh folder. The folder above it may be entered by anyone,
// so that a run as nobody (RunOptions::unprivileged) reaches the folder; such
// a run starts a copy of the program kept there, since the build tree may lie
// in a folder only its owner may enter.
class Session {
public:
    explicit Session(const std::map<std::string, std::string>& files = {}) : work_(temp_.path() / "work") {
        fs::permissions(temp_.path(), fs::perms::others_exec, fs::perm_options::add);
        fs::create_directory(work_);
        for (const auto& [name, bytes] : files) writeFile(work_ / name, bytes);
    }
    const fs::path& work() const { return work_; }
    RunResult run(const Edition& edition, const std::string& answers, RunOptions options = {}) {
        fs::path program = edition.program;
        if (options.unprivileged) {
            fs::path copy = temp_.path() / program.filename();
            fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
            program = copy;
        }
        RunResult result = runProgram(program, work_, answers, options);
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

// Refused where the output is created, before the machine is asked for,
// with nothing changed.
TEST_P(Hostile, FileSystemSurprises) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        const char* answers;
        Outcome outcome;
        std::string message;
        std::map<std::string, std::string> left;
        bool unprivileged = false;  // permissions do not stop root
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
        {"an earlier output the user may not write",
         [&](const fs::path& work) {
             part(work);
             writeFile(work / "PART_t.dat", "EARLIER");
             fs::permissions(work / "PART_t.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions(work, fs::perms::all);
         },
         "PART.UP 1 T1\n", Outcome::kOutputFailed, kCannotWrite, {{"PART.UP", kPart}, {"PART_t.dat", "EARLIER"}}, true},
        {"a folder the user may not write",
         [&](const fs::path& work) {
             part(work);
             fs::permissions(work, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
         },
         "PART.UP 1 T1\n", Outcome::kOutputFailed, kCannotWrite, {{"PART.UP", kPart}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        c.prepare(session.work());
        RunOptions options;
        options.unprivileged = c.unprivileged;
        RunResult run = session.run(edition(), c.answers, options);
        EXPECT_EQ(exitStatus(edition(), c.outcome), run.status);
        EXPECT_NE(std::string::npos, run.console.find(cp866(c.message)));
        EXPECT_EQ(std::string::npos, run.console.find(cp866("Введите номер станка"))) << "asked on after the refusal";
        EXPECT_EQ(c.left, entries(session.work()));
    }
}

// A link at the output name is replaced by the new file, never written
// through: its target, the part program itself included, stays as it was.
TEST_P(Hostile, LinksAtTheOutputAreReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> link;
        std::map<std::string, std::string> alsoLeft;
    };
    const Case cases[] = {
        {"a link to the part program", [](const fs::path& work) { fs::create_symlink("PART.UP", work / "PART_t.dat"); },
         {}},
        {"a link to another file",
         [](const fs::path& work) {
             writeFile(work / "OTHER", "OTHER FILE");
             fs::create_symlink("OTHER", work / "PART_t.dat");
         },
         {{"OTHER", "OTHER FILE"}}},
        {"a dangling link", [](const fs::path& work) { fs::create_symlink("ELSEWHERE", work / "PART_t.dat"); }, {}},
        {"a link to /dev/full", [](const fs::path& work) { fs::create_symlink("/dev/full", work / "PART_t.dat"); }, {}},
        {"a second name of the part program",
         [](const fs::path& work) { fs::create_hard_link(work / "PART.UP", work / "PART_t.dat"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({{"PART.UP", kPart}});
        c.link(session.work());
        RunResult run = session.run(edition(), "PART.UP 1 T1\n");
        EXPECT_EQ(0, run.status);
        EXPECT_NE(std::string::npos, run.console.find(closing(edition(), "PART_t.dat")));
        std::map<std::string, std::string> expected = c.alsoLeft;
        expected["PART.UP"] = kPart;
        expected["PART_t.dat"] = cldata("T1", kPartRecords);
        EXPECT_EQ(expected, entries(session.work()));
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

// A whole circle is refused with a warning that the file must not be used:
// the file is still written, and the run fails.
TEST_P(Hostile, RefusedArcFailsTheRun) {
    const std::string program = "G1 X1 Y2\nG2 X1 Y2 I0 J0\nG1 X3 Y4\n";
    Session session({{"PART.UP", program}});
    RunResult run = session.run(edition(), "PART.UP\n1\nT1\n");
    EXPECT_EQ(exitStatus(edition(), Outcome::kArcRefused), run.status);
    EXPECT_NE(std::string::npos, run.console.find(cp866("Полученный файл использовать нельзя!!!")));
    EXPECT_NE(std::string::npos, run.console.find(closing(edition(), "PART_t.dat")));
    EXPECT_EQ(cldata("T1", kPartRecords), readFile(session.work() / "PART_t.dat"));
}

// The warning's copy of the refused block is shown, never obeyed: control
// bytes print as '?', everything else and the block's line end as they are.
TEST_P(Hostile, RefusedArcBlockIsShownNotObeyed) {
    struct Case {
        const char* name;
        std::string block;  // as the part program holds it
        std::string shown;  // as the console shows it
    };
    const Case cases[] = {
        {"escape sequences, CR, BEL and DEL",
         "G2 X1 Y2 I0 J0 (\x1b[2K\x1b[1A\r\x07\x7f\x1b]0;title\x07)\n",
         "G2 X1 Y2 I0 J0 (?[2K?[1A????]0;title?)\n"},
        {"NUL ends the block's text, tabs and code page 866 letters stay",
         std::string("G2 X1\tY2 I0 J0 (\x8f\x9b\xe0)\x01\0\x1b\n", 24), "G2 X1\tY2 I0 J0 (\x8f\x9b\xe0)?"},
        {"a CR LF line end stays", "G2 X1 Y2 I0 J0\r\r\n", "G2 X1 Y2 I0 J0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({{"PART.UP", "G1 X1 Y2\n" + c.block}});
        RunResult run = session.run(edition(), "PART.UP\n1\nT1\n");
        std::string warning = cp866("\nВнимание!!! Окружность не разбита на четверти!!!\n") + c.shown +
                              cp866("Полученный файл использовать нельзя!!!\n\n");
        EXPECT_NE(std::string::npos, run.console.find(warning)) << run.console;
    }
}

// --- Runs that end early, and runs that overlap

// The names in `dir` but `expected`: what a run left behind.
std::vector<std::string> othersIn(const fs::path& dir, const std::vector<std::string>& expected) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    }
    return others;
}

// Waits until `child` has a new file in `dir` holding at least `bytes`.
void waitForNewFile(pid_t child, const fs::path& dir, std::uintmax_t bytes) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    siginfo_t ended = {};
    while (waitid(P_PID, child, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : othersIn(dir, {"PART.UP", "PART_t.dat"})) {
            std::error_code gone;
            if (fs::file_size(dir / name, gone) >= bytes && !gone) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no new file of " << bytes << " bytes was seen while the program ran";
}

// A signal at the machine question, or in the middle of a long conversion,
// ends the run as that signal does, with the earlier output as it was and
// nothing new in the folder.
TEST_P(Hostile, SignalsLeaveTheEarlierOutput) {
    std::string millionBlocks;
    for (int n = 1; n <= 1000000; ++n) millionBlocks += "X" + std::to_string(n) + "\n";
    struct Case {
        const char* name;
        int signal;
        const std::string* program;
        const char* answers;  // used up before the signal
        std::uintmax_t outputBytes;  // the new file holds this much when the signal comes
    };
    const Case cases[] = {
        {"Ctrl-C at the machine question", SIGINT, &kPart, "PART.UP\n", 0},
        {"a hang-up at the machine question", SIGHUP, &kPart, "PART.UP\n", 0},
        {"SIGTERM during a conversion of 10^6 blocks", SIGTERM, &millionBlocks, "PART.UP\n1\nT1\n", 1},
        {"SIGALRM during a conversion of 10^6 blocks", SIGALRM, &millionBlocks, "PART.UP\n1\nT1\n", 1},
    };
    const std::string earlier = cldata("T0", {"FROM/9.000,9.000,9.000"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({{"PART.UP", *c.program}, {"PART_t.dat", earlier}});
        RunOptions options;
        options.whileRunning = [&](pid_t child) {
            waitForNewFile(child, session.work(), c.outputBytes);
            kill(child, c.signal);
        };
        RunResult run = session.run(edition(), c.answers, options);
        EXPECT_EQ(128 + c.signal, run.status);
        EXPECT_EQ(std::string::npos, run.console.find(cp866(kWritten)));
        EXPECT_EQ(std::vector<std::string>{}, othersIn(session.work(), {"PART.UP", "PART_t.dat"}));
        EXPECT_TRUE(readFile(session.work() / "PART_t.dat") == earlier) << "the earlier output is changed";
    }
}

// A file-size limit (ulimit -f) fails the write like a full disk: the message
// and status of an output that cannot be written, the earlier output kept.
TEST_P(Hostile, FileSizeLimit) {
    std::string program;
    for (int n = 1; n <= 10000; ++n) program += "X" + std::to_string(n) + "\n";
    Session session({{"PART.UP", program}, {"PART_t.dat", "EARLIER"}});
    RunOptions options;
    options.fileSizeLimit = 64 * 1024;
    RunResult run = session.run(edition(), "PART.UP\n1\nT1\n", options);
    EXPECT_EQ(exitStatus(edition(), Outcome::kOutputFailed), run.status);
    EXPECT_NE(std::string::npos, run.console.find(cp866(kCannotWrite)));
    EXPECT_EQ(std::string::npos, run.console.find(cp866(kWritten)));
    EXPECT_EQ((std::map<std::string, std::string>{{"PART.UP", program}, {"PART_t.dat", "EARLIER"}}),
              entries(session.work()));
}

// While one thread swaps the output name between a file, a link to the part
// program and a second name of it, a thousand runs of both editions convert,
// two at a time: the part program stays as it was.
TEST(HostileRace, OutputNameSwappedDuringRuns) {
    if (!testWrapper().empty()) GTEST_SKIP() << "a race wants the programs at full speed";
    Session session({{"PART.UP", kPart}});
    const fs::path work = session.work();
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        std::error_code ignored;
        while (!stop) {
            fs::create_symlink("PART.UP", work / "swap-link", ignored);
            fs::rename(work / "swap-link", work / "PART_t.dat", ignored);
            writeFile(work / "swap-file", "EARLIER");
            fs::rename(work / "swap-file", work / "PART_t.dat", ignored);
            fs::create_hard_link(work / "PART.UP", work / "swap-hard", ignored);
            fs::rename(work / "swap-hard", work / "PART_t.dat", ignored);
        }
    });
    std::atomic<int> failedRuns{0};
    auto runs = [&](const Edition& edition) {
        for (int run = 0; run < 500 && readFile(work / "PART.UP") == kPart; ++run) {
            if (session.run(edition, "PART.UP 1 T1\n").status != 0) ++failedRuns;
        }
    };
    std::thread legacy(runs, kEditions[1]);
    runs(kEditions[0]);
    legacy.join();
    stop = true;
    swapper.join();
    EXPECT_TRUE(readFile(work / "PART.UP") == kPart) << "the part program was overwritten";
    EXPECT_EQ(0, failedRuns);
    EXPECT_EQ(std::vector<std::string>{}, othersIn(work, {"PART.UP", "PART_t.dat", "swap-link", "swap-file", "swap-hard"}));
}

// Two part programs of one name, A.UP and A.NC, converted at the same time
// into A_t.dat: both wait at the tool question until the other is there too,
// and the file ends up holding one complete output.
TEST_P(Hostile, TwoRunsIntoOneName) {
    std::string first, second;
    std::vector<std::string> firstRecords, secondRecords;
    for (int n = 1; n <= 200000; ++n) {
        first += "X" + std::to_string(n) + "\n";
        second += "Y" + std::to_string(n * 10) + "\n";  // longer records: the two never line up
        firstRecords.push_back((n == 1 ? "FROM/" : "GOTO/") + std::to_string(n) + ".000,0.000,0.000");
        secondRecords.push_back((n == 1 ? "FROM/0.000," : "GOTO/0.000,") + std::to_string(n * 10) + ".000,0.000");
    }
    Session session({{"A.UP", first}, {"A.NC", second}});
    std::latch bothAtTheToolQuestion(2);
    RunOptions options;
    options.whileRunning = [&](pid_t) {
        bothAtTheToolQuestion.arrive_and_wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    RunResult runs[2];
    std::thread other([&] { runs[1] = session.run(edition(), "A.NC 1\n", options); });
    runs[0] = session.run(edition(), "A.UP 1\n", options);
    other.join();
    EXPECT_EQ(0, runs[0].status);
    EXPECT_EQ(0, runs[1].status);
    std::string result = readFile(session.work() / "A_t.dat");
    EXPECT_TRUE(result == cldata("", firstRecords) || result == cldata("", secondRecords))
        << "not one complete output: " << firstDifference(cldata("", firstRecords), result);
    EXPECT_EQ(std::vector<std::string>{}, othersIn(session.work(), {"A.UP", "A.NC", "A_t.dat"}));
}

// --- A console that cannot be written

// Killed by SIGPIPE at the first prompt, or converting to the end without
// anyone told: either way no output may take the name, and an earlier one stays.
TEST_P(Hostile, ConsoleThatCannotBeWritten) {
    struct Case {
        const char* name;
        ConsoleTarget target;
        bool ignoreBrokenPipe;
        int status;  // as a shell sees it
    };
    const Case cases[] = {
        {"a closed pipe", ConsoleTarget::kClosedPipe, false, 128 + SIGPIPE},
        {"a closed pipe, SIGPIPE ignored", ConsoleTarget::kClosedPipe, true, exitStatus(edition(), Outcome::kConsoleFailed)},
        {"/dev/full", ConsoleTarget::kPath, false, exitStatus(edition(), Outcome::kConsoleFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({{"PART.UP", kPart}, {"PART_t.dat", "EARLIER"}});
        RunOptions options;
        options.console = c.target;
        options.consolePath = "/dev/full";
        options.ignoreBrokenPipe = c.ignoreBrokenPipe;
        RunResult run = session.run(edition(), "PART.UP\n1\nT1\n", options);
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ((std::map<std::string, std::string>{{"PART.UP", kPart}, {"PART_t.dat", "EARLIER"}}),
                  entries(session.work()));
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
    EXPECT_EQ(exitStatus(edition(), Outcome::kArcRefused), statuses[0]);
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
