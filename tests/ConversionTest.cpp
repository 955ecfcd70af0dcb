// The core as a library: both editions linked into one program, the
// warning sink, and what the block observer is told.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Conversion.h"
#include "Capture.h"
#include "InputFile.h"
#include "WriteBehind.h"

namespace kvadrix::test {
namespace {

struct Recorder final : BlockObserver {
    std::string output;
    std::vector<BlockReport> blocks;
    std::vector<std::string> texts;

    void recordWritten(std::string_view bytes) override { output += bytes; }
    void blockConverted(const BlockReport& block) override {
        blocks.push_back(block);
        texts.emplace_back(block.text);
    }
};

struct Result {
    std::string output;
    std::string console;
    ConversionOutcome outcome;
};

Result run(const std::string& program, int machine, bool legacy, BlockObserver* observer = nullptr) {
    ConsoleCapture console;
    OutputCapture output;
    std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
    ConversionJob job;
    job.input = input;
    job.output = output.stream;
    job.machineNumber = machine;
    job.toolName = "T1";
    job.warnings = &console.sink;
    job.observer = observer;
    ConversionOutcome outcome = convert(job, legacy);
    std::fclose(input);
    return {output.text(), console.text(), outcome};
}

TEST(Library, BothEditionsInOneProgram) {
    // A radius-300 arc: the editions' stored values of pi move a point in the third decimal.
    std::string arc = "G1 X0 Y300\nG3 X-300 Y0 I0 J0\n";
    Result current = run(arc, 1, false);
    Result legacy = run(arc, 1, true);
    EXPECT_NE(std::string::npos, current.output.find("GOTO/-151.961,258.665")) << current.output;
    EXPECT_NE(std::string::npos, legacy.output.find("GOTO/-151.962,258.665")) << legacy.output;

    // A whole circle is refused, warned about and counted by both.
    std::string circle = "G1 X10 Y0\nG2 X10 Y0 I0 J0\n";
    for (bool edition : {false, true}) {
        Result refused = run(circle, 1, edition);
        EXPECT_EQ(1, refused.outcome.refusedArcs) << edition;
        EXPECT_NE(std::string::npos, refused.console.find("G2 X10 Y0 I0 J0\n")) << edition;
    }
}

TEST(Library, NoSinkNoWarning) {
    OutputCapture output;
    std::string circle = "G1 X10 Y0\nG2 X10 Y0 I0 J0\n";
    std::FILE* input = fmemopen(circle.data(), circle.size(), "r");
    ConversionJob job;
    job.input = input;
    job.output = output.stream;
    job.machineNumber = 1;
    EXPECT_EQ(1, convert(job, false).refusedArcs);
    std::fclose(input);
    EXPECT_NE(std::string::npos, output.text().find("TOOLNO/\r\n"));
}

// Streams set up as the programs set them: an unbuffered part program and
// an output with a buffer of its own, or written behind as the dialogue
// writes it. A program of several 64 KiB input blocks, with arcs, feeds and a
// line longer than a block, converts without a byte allocated.
TEST(Library, ConversionAllocatesNothing) {
    std::string program = "%\nG1 X0 Y0 F100\n";
    for (int i = 0; i < 4000; ++i) {
        program += "G3 X-10 Y10 I-10 J0 F200\nG2 X0 Y0 I-10 J0\nG1 X1.5 Y2.25 Z-1\n";
        if (i % 1000 == 0) program += "G1 X1 (" + std::string(300, 'c') + ")\n";
    }
    ASSERT_GT(program.size(), 3u << 16);
    static char outputBuffer[1 << 16];
    for (bool legacy : {false, true}) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(nullptr, file);
        std::setvbuf(file, outputBuffer, _IOFBF, sizeof outputBuffer);
        WriteBehind behind;
        ASSERT_TRUE(behind.start(fileno(file)));
        // The current edition writes behind, the earlier one through the stream's buffer.
        std::FILE* output = legacy ? file : nullptr;
        std::FILE* input = std::tmpfile();
        std::fwrite(program.data(), 1, program.size(), input);
        std::fflush(input);
        // Opened anew, as the programs open a part program: a stream that has not read yet.
        std::FILE* reopened = openPartProgram("/proc/self/fd/" + std::to_string(fileno(input)));
        ASSERT_NE(nullptr, reopened);
        ConversionJob job;
        job.input = reopened;
        job.output = output;
        job.sink = legacy ? nullptr : &behind;
        job.machineNumber = 1;
        job.toolName = "T1";
        std::size_t before = mallinfo2().uordblks;
        convert(job, legacy);
        std::size_t after = mallinfo2().uordblks;
        EXPECT_EQ(before, after) << legacy;
        EXPECT_TRUE(behind.finish());
        std::fflush(file);
        EXPECT_GT(lseek(fileno(file), 0, SEEK_END), off_t(program.size())) << legacy;
        std::fclose(reopened);
        std::fclose(input);
        std::fclose(file);
    }
}

TEST(Library, ObserverSeesEveryBlockAndItsRecords) {
    std::string longLine = "G1 X1 (" + std::string(100, 'c') + ")\n";
    std::string program = "G1 X10 Y0 F100\n" + longLine + "X2\rX3\r\nG2 X2 Y0 I0 J0\nG3 X4 Y2 I2 J2\nG58\nG0 X5 Y5\n";
    for (bool edition : {false, true}) {
        Recorder recorder;
        Result observed = run(program, 1, edition, &recorder);
        Result plain = run(program, 1, edition);
        SCOPED_TRACE(edition);

        // The observer changes nothing and sees every byte.
        EXPECT_EQ(plain.output, observed.output);
        EXPECT_EQ(plain.output, recorder.output);

        // Lines as counted at their line feed: the long line is two blocks of
        // line 2, the lone CR runs "X2" and "X3" into one block of line 3.
        std::vector<long> lines;
        for (const BlockReport& block : recorder.blocks) lines.push_back(block.line);
        EXPECT_EQ((std::vector<long>{1, 2, 2, 3, 4, 5, 6, 7}), lines);
        EXPECT_EQ("X2\rX3\n", recorder.texts[3]);
        EXPECT_EQ(longLine.substr(98), recorder.texts[2]);

        // Byte ranges follow one another and hold each block's records.
        for (std::size_t i = 1; i < recorder.blocks.size(); ++i) {
            EXPECT_EQ(recorder.blocks[i - 1].outputEnd, recorder.blocks[i].outputBegin) << i;
        }
        const BlockReport& first = recorder.blocks[0];
        EXPECT_EQ("      FEDRAT/100.0\r\n      FROM/10.000,0.000,0.000\r\n",
                  observed.output.substr(first.outputBegin, first.outputEnd - first.outputBegin));

        // The refused whole circle, the written arc, and a block that moves nothing.
        const BlockReport& circle = recorder.blocks[4];
        EXPECT_TRUE(circle.arc && circle.arcRefused && circle.moved);
        EXPECT_EQ(circle.outputBegin, circle.outputEnd);
        EXPECT_DOUBLE_EQ(2, circle.radius);
        const BlockReport& quarter = recorder.blocks[5];
        EXPECT_TRUE(quarter.arc && !quarter.arcRefused);
        EXPECT_EQ(3, quarter.motionMode);
        EXPECT_DOUBLE_EQ(2, quarter.centreX);
        EXPECT_DOUBLE_EQ(2, quarter.centreY);
        EXPECT_DOUBLE_EQ(2, quarter.start.x);
        EXPECT_DOUBLE_EQ(4, quarter.end.x);
        EXPECT_FALSE(recorder.blocks[6].moved);
        EXPECT_EQ(1, recorder.blocks[6].positioning);  // G58
        EXPECT_EQ(2, recorder.blocks[7].positioning);  // G0, moving along the arc mode in force
        EXPECT_EQ(0, quarter.positioning);
    }
}

// Where the conversion found the words it took, the block's positioning code,
// and the notice that comes before a block's records.
TEST(Library, ObserverSeesWordsTakenAndBlockStart) {
    struct Watcher final : BlockObserver {
        std::string output, log;
        std::vector<BlockReport> blocks;
        std::vector<std::string> places;
        void recordWritten(std::string_view bytes) override { output += bytes; }
        void blockStarting(const BlockReport& block) override {
            log += "start " + std::to_string(block.line) + " at " + std::to_string(output.size()) + "\n";
        }
        void blockConverted(const BlockReport& block) override {
            log += "done " + std::to_string(block.line) + "\n";
            std::string taken;  // the letters taken, others as '.'
            for (std::size_t k = 0; k < block.text.size(); ++k) taken += block.wordsTaken[k] ? block.text[k] : '.';
            places.push_back(taken);
            blocks.push_back(block);
        }
    };
    // Line 1: X from the comment, the real X passed over; both G words
    // applied, the one in the comment included. Line 2: a sentinel leaves the
    // later words unread. Line 3: I, J, F and G0.
    std::string program = "(X5 G2) G1 X10 y3\nX9999999 Y4\nG0 X1 I2 J3 F5\n";
    Watcher watcher;
    run(program, 1, false, &watcher);
    ASSERT_EQ(3u, watcher.blocks.size());
    EXPECT_EQ((std::vector<std::string>{".X..G...G.........", "X...........", "G..X..I..J..F.."}), watcher.places);
    EXPECT_EQ(0, watcher.blocks[0].positioning);
    EXPECT_EQ(2, watcher.blocks[2].positioning);
    EXPECT_DOUBLE_EQ(1, watcher.blocks[2].end.x);

    // Each notice comes before the block's records, once.
    std::string expected;
    for (const BlockReport& block : watcher.blocks) {
        expected += "start " + std::to_string(block.line) + " at " + std::to_string(block.outputBegin) + "\n";
        expected += "done " + std::to_string(block.line) + "\n";
    }
    EXPECT_EQ(expected, watcher.log);
}

// What an observer is told of a block as the conversion read it: each word's
// value or that it is missing, where it stands, its G words as codes, and
// what the block set for the blocks after it.
TEST(Library, ObserverSeesTheBlockAsRead) {
    struct Seen {
        MotionSet motion;
        CentreSet centre;
        Positioning positioning;
        std::string words;  // letter, offset, value or "-" when missing, for each word read
        std::string codes;  // each G word: its number as written, what it acts as
    };
    struct Watcher final : BlockObserver {
        std::vector<Seen> seen;
        void blockConverted(const BlockReport& block) override {
            Seen s{block.motionSet, block.centreSet, block.positioning, "", ""};
            const ReadBlock& read = *block.read;
            for (std::size_t k = 0; k < kValueLetters; ++k) {
                const LetterWord& w = read.letters[k];
                if (!w.present()) continue;
                std::ostringstream text;
                text << letterChar(Letter(k)) << '@' << w.span.letter << '=';
                if (w.valueMissing()) text << '-'; else text << w.value;
                s.words += text.str() + " ";
            }
            for (const GWord* g = read.gBegin(); g != read.gEnd(); ++g) {
                s.codes += std::to_string(g->written.number) +
                           (g->written.decimal >= 0 ? "." + std::to_string(g->written.decimal) : "") + ">" +
                           std::to_string(g->number) + " ";
            }
            seen.push_back(s);
        }
    };
    std::string program = "G91.1 G2 X10 I5 J0\nG59.1 X Y2 I1\nG0 G X3\nX9999999 G1\n";
    Watcher watcher;
    run(program, 1, false, &watcher);
    ASSERT_EQ(4u, watcher.seen.size());
    const Seen& arc = watcher.seen[0];
    EXPECT_EQ(MotionSet::kSet, arc.motion);
    EXPECT_EQ(CentreSet::kBoth, arc.centre);
    EXPECT_EQ("X@9=10 I@13=5 J@16=0 ", arc.words);
    EXPECT_EQ("91.1>91 2>2 ", arc.codes);
    const Seen& carried = watcher.seen[1];
    EXPECT_EQ(MotionSet::kKept, carried.motion);
    EXPECT_EQ(CentreSet::kOnlyI, carried.centre);
    EXPECT_EQ("X@6=- Y@8=2 I@11=1 ", carried.words);  // X before a letter: read, its value missing
    EXPECT_EQ("59.1>59 ", carried.codes);
    const Seen& rapid = watcher.seen[2];
    EXPECT_EQ(kRapidPosition, rapid.positioning);
    EXPECT_EQ(CentreSet::kCarried, rapid.centre);
    EXPECT_EQ("0>0 0>0 ", rapid.codes);  // a bare G acts as the one before it
    const Seen& sentinel = watcher.seen[3];
    EXPECT_EQ("X@0=1e+07 ", sentinel.words);
    EXPECT_EQ("", sentinel.codes);  // nothing after the sentinel is read
    EXPECT_EQ(MotionSet::kKept, sentinel.motion);
}

// A record's numbers as text, each to the last bit, only those its kind has.
std::string describe(Record::Kind kind, Position point, double radius, bool clockwise, double feed) {
    char line[200];
    if (kind == Record::Kind::kFeed) {
        std::snprintf(line, sizeof line, "FEDRAT %a\n", feed);
    } else if (kind == Record::Kind::kSurface) {
        std::snprintf(line, sizeof line, "SURFACE %a %a %a %a %d\n", point.x, point.y, point.z, radius, clockwise);
    } else {
        std::snprintf(line, sizeof line, "%d %a %a %a\n", int(kind), point.x, point.y, point.z);
    }
    return line;
}

// The numbers an observer gets with each record are the ones its text
// says, and they are the same when the conversion has no output and the
// observer wants no text: then the moves' records carry no bytes at all.
TEST(Library, TypedRecordsAreTheirTextAndNeedNone) {
    struct Typed final : BlockObserver {
        bool text = true;
        std::string output, numbers;
        void typedRecordWritten(const Record& record) override {
            output += record.bytes;
            if (record.kind == Record::Kind::kText) return;
            if (!text) {
                EXPECT_TRUE(record.bytes.empty());
            }
            numbers += describe(record.kind, record.point, record.radius, record.clockwise, record.feed);
        }
        void blockConverted(const BlockReport&) override {}
        bool wantsRecordText() const override { return text; }
    };
    // What the text of a move's record says, parsed as a reader of the file would.
    auto fromText = [](const std::string& output) {
        std::string numbers;
        for (std::size_t at = 0, end; (end = output.find("\r\n", at)) != std::string::npos; at = end + 2) {
            std::string record = output.substr(at, end - at);
            double v[7] = {};
            int kind = record.find("FEDRAT/") != std::string::npos    ? int(Record::Kind::kFeed)
                       : record.find("FROM/") != std::string::npos    ? int(Record::Kind::kFrom)
                       : record.find("GOTO/") != std::string::npos    ? int(Record::Kind::kGoto)
                       : record.find("SURFACE/") != std::string::npos ? int(Record::Kind::kSurface)
                                                                      : -1;
            if (kind < 0) continue;  // the header, TOOLNO/ and FINI
            const char* p = record.c_str() + record.find('/') + 1;
            for (double& value : v) {
                char* after = nullptr;
                value = std::strtod(p, &after);
                if (after == p || *after != ',') break;
                p = after + 1;
            }
            Record::Kind typed = Record::Kind(kind);
            bool surface = typed == Record::Kind::kSurface;
            numbers += describe(typed, {v[0], v[1], v[2]}, surface ? v[6] : 0, surface && v[5] < 0, v[0]);
        }
        return numbers;
    };
    std::string program = "G1 X10 Y0 Z-1.0005 F100.25\nG2 X0 Y10 I0 J0\nG3 X-7.5 Y2.5 I-7.5 J10 F-3\n"
                          "G0 X123456.7895 Y-0.0004\nG1 X0 Y0 Z0\nG2 X10 Y0 I5 J0 Z2\nG1 X1e30\n";
    for (int machine : {1, 2, 3}) {
        for (bool edition : {false, true}) {
            SCOPED_TRACE(std::to_string(machine) + (edition ? " legacy" : " current"));
            Typed written;
            Result file = run(program, machine, edition, &written);
            EXPECT_EQ(file.output, written.output);
            EXPECT_EQ(fromText(file.output), written.numbers);

            Typed numbersOnly;
            numbersOnly.text = false;
            Typed textOnly;
            for (Typed* observer : {&numbersOnly, &textOnly}) {
                std::FILE* input = fmemopen(program.data(), program.size(), "r");
                ConversionJob job;
                job.input = input;
                job.machineNumber = machine;
                job.toolName = "T1";
                job.observer = observer;
                convert(job, edition);
                std::fclose(input);
            }
            EXPECT_EQ(written.numbers, numbersOnly.numbers);
            EXPECT_EQ(file.output, textOnly.output);
        }
    }
}

// A program that only looks at the path can bound an arc's points: an arc
// that calls for more gets its circle and its end point, and the report says
// how many points it went without. Smaller arcs and the dialogue's
// conversion (no budget) are cut as always.
TEST(Library, ArcPastThePointBudgetGetsNoPoints) {
    std::string program = "G1 X0 Y10 F100\nG2 X10 Y0 I0 J0\nG1 X200000000000000 Y0\nG2 X0 Y-200000000000000 I0 J0\n";
    for (bool edition : {false, true}) {
        SCOPED_TRACE(edition);
        Recorder unbounded;
        std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.find("G1 X2"), "r");  // the small arc alone
        ConversionJob job;
        job.input = input;
        job.output = std::fopen("/dev/null", "w");
        job.machineNumber = 1;
        job.observer = &unbounded;
        convert(job, edition);
        std::fclose(input);

        Recorder bounded;
        input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
        job.input = input;
        job.observer = &bounded;
        job.arcPointBudget = 1e6;
        convert(job, edition);
        std::fclose(input);
        std::fclose(job.output);

        ASSERT_EQ(4u, bounded.blocks.size());
        const BlockReport& small = bounded.blocks[1];
        EXPECT_EQ(0, small.skippedArcPoints);
        EXPECT_EQ(unbounded.output.substr(unbounded.blocks[1].outputBegin,
                                          unbounded.blocks[1].outputEnd - unbounded.blocks[1].outputBegin),
                  bounded.output.substr(small.outputBegin, small.outputEnd - small.outputBegin));
        const BlockReport& huge = bounded.blocks[3];
        EXPECT_GT(huge.skippedArcPoints, 5e7);
        std::string records = bounded.output.substr(huge.outputBegin, huge.outputEnd - huge.outputBegin);
        EXPECT_EQ(1u, std::count(records.begin(), records.end(), '\n')  - 1) << records;  // SURFACE/ and the end point
        EXPECT_NE(std::string::npos, records.find("SURFACE/"));
    }
}

TEST(Library, EachEditionNamesTheOutputByItsOwnRule) {
    EXPECT_EQ("PART1_t.dat", outputName("PART1.UP", false));
    EXPECT_EQ("PART1_t.dat", outputName("PART1.UP", true));
    EXPECT_EQ("ABCDEFGHIJKLMNO_t.dat", outputName("ABCDEFGHIJKLMNOPQRS", false));
    EXPECT_EQ("ABCDEFGHIJKLMNO.QRS_t.dat", outputName("ABCDEFGHIJKLMNOPQRS", true));
}

}  // namespace
}  // namespace kvadrix::test
