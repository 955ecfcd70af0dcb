// Arcs cut and formatted on several threads: the same bytes, warnings and
// counts as on one thread, for arcs of every size (gaps in a batch, pieces
// across batches, batches full of pieces), a failed output that ends the
// conversion, and the bound the gaps are sized by.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ArcThreads.h"
#include "Capture.h"
#include "Conversion.h"
#include "Number.h"
#include "PointText.h"

namespace kvadrix::test {
namespace {

// Keeps what it is given; past `capacity` bytes it fails like a full disk,
// and counts the writes offered after that.
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::size_t capacity = std::string::npos) : capacity_(capacity) {}

    bool write(const char* data, std::size_t size) override {
        if (failed_ || bytes.size() + size > capacity_) {
            laterWrites += failed_ ? 1 : 0;
            failed_ = true;
            errno = ENOSPC;
            return false;
        }
        bytes.append(data, size);
        return true;
    }

    std::string bytes;
    int laterWrites = 0;

private:
    std::size_t capacity_;
    bool failed_ = false;
};

struct Converted {
    std::string output;
    std::string console;
    int refusedArcs = 0;
    long inputRead = 0;  // bytes of the program read when the conversion ended
};

Converted convertOn(unsigned threads, const std::string& program, int machine, bool legacy, MemorySink& sink,
              BlockObserver* observer = nullptr) {
    ConsoleCapture console;
    std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
    ConversionJob job;
    job.input = input;
    job.sink = &sink;
    job.machineNumber = machine;
    job.toolName = "T1";
    job.warnings = &console.sink;
    job.observer = observer;
    job.threads = threads;
    ConversionOutcome outcome = convert(job, legacy);
    long read = std::ftell(input);
    std::fclose(input);
    return {sink.bytes, console.text(), outcome.refusedArcs, read};
}

Converted convertOn(unsigned threads, const std::string& program, int machine, bool legacy) {
    MemorySink sink;
    return convertOn(threads, program, machine, legacy, sink);
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A quarter arc of `radius` from the current point (x, y), which the arc
// moves on; the centre as machine 2 (from the start) or the others (absolute)
// take it, in thousandths on machine 3.
std::string quarterArc(double& x, double& y, double radius, bool clockwise, int machine) {
    if (machine == 3) radius *= 1000;
    double centreX = x - radius, centreY = y;
    double endX = centreX, endY = centreY + (clockwise ? -radius : radius);
    bool fromStart = machine == 2;
    std::string block = std::string(clockwise ? "G2" : "G3") + " X" + number(endX) + " Y" + number(endY) + " I" +
                        number(fromStart ? centreX - x : centreX) + " J" + number(fromStart ? centreY - y : centreY) + "\n";
    x = endX;
    y = endY;
    return block;
}

struct Program {
    const char* name;
    std::string (*make)(int machine);
};

const Program kPrograms[] = {
    // Radii from below the tolerance (no points) to a million: gaps of every
    // length, arcs cut into pieces at the end of a batch.
    {"arcs of every radius", [](int machine) {
         std::string text = "%\nG1 X0 Y0 Z-1 F100\n";
         double x = 0, y = 0;
         for (int i = 0; i < 3000; ++i) {
             double radius = std::pow(10.0, -2.5 + (i % 90) * 0.1);
             text += quarterArc(x, y, radius, i % 3 == 0, machine);
             if (i % 7 == 0) text += "G1 X" + number(x) + " Y" + number(y) + " Z" + number(-i * 0.5) + " F" + number(i) + "\n";
         }
         return text;
     }},
    // Arcs of megabytes of points each: a piece per batch, the
    // running angle stepped on between them.
    {"arcs larger than many batches", [](int machine) {
         std::string text = "G1 X0 Y0\n";
         double x = 0, y = 0;
         for (double radius : {1e8, 3e9}) text += quarterArc(x, y, radius, radius > 1e9, machine);
         return text;
     }},
    // More arcs than a batch has room for pieces: a point or none each.
    {"a crowd of the smallest arcs", [](int machine) {
         std::string text = "G1 X5 Y5\n";
         double x = 5, y = 5;
         for (int i = 0; i < 6000; ++i) text += quarterArc(x, y, 0.03 + (i % 5) * 0.01, i % 2 == 0, machine);
         return text;
     }},
    // Whole circles refused among written arcs: the warnings keep their
    // order; arcs of overflowing, huge and over-quadrant sizes.
    {"refused and hostile arcs", [](int) {
         std::string text = "G1 X10 Y0\n";
         for (int i = 0; i < 1000; ++i) {
             text += "G2 X10 Y0 I0 J0 (" + std::to_string(i) + ")\n";
             text += "G3 X0 Y10 I0 J0\nG2 X10 Y0 I0 J0\nG3 X1e39 Y5 I1e39 J-1e39\nG2 X1e15 Y1e15 I1e15 J0\n";
             text += "G3 X-10 Y0 I0 J0\nG3 X10 Y0 I0 J0\nG1 X10 Y0 Z" + std::to_string(i) + "\n";
         }
         return text;
     }},
    // No arc at all: written from the conversion's thread, batch by batch.
    {"straight moves", [](int) {
         std::string text = "%\n";
         for (int i = 0; i < 40000; ++i) {
             text += "G1 X" + number(i * 0.001) + " Y" + number(-i * 0.25) + (i % 4 == 0 ? " Z-3" : "") + "\n";
             if (i % 1000 == 0) text += "F" + number(i) + " (" + std::string(120, 'c') + ")\n";
         }
         return text + "M30\n";
     }},
};

TEST(Threads, SameBytesWarningsAndCountsAsOneThread) {
    for (const Program& program : kPrograms) {
        for (int machine : {1, 2, 3}) {
            std::string text = program.make(machine);
            for (bool legacy : {false, true}) {
                Converted one = convertOn(1, text, machine, legacy);
                // Larger than a batch: the workers start.
                ASSERT_GT(one.output.size(), 2 * ArcThreads::kBatchSize) << program.name << ", machine " << machine;
                for (unsigned threads : {2u, 4u, 64u}) {
                    SCOPED_TRACE(std::string(program.name) + ", machine " + std::to_string(machine) +
                                 (legacy ? ", legacy" : "") + ", " + std::to_string(threads) + " threads");
                    Converted several = convertOn(threads, text, machine, legacy);
                    EXPECT_TRUE(one.output == several.output) << one.output.size() << " and " << several.output.size();
                    EXPECT_EQ(one.console, several.console);
                    EXPECT_EQ(one.refusedArcs, several.refusedArcs);
                }
            }
        }
    }
}

// An observer is told every record in order on the caller's thread: with
// one, the conversion takes no threads, and it hears what one thread writes.
TEST(Threads, AnObserverHearsEveryRecordInOrder) {
    struct Listener final : BlockObserver {
        std::string output;
        long blocks = 0;
        void recordWritten(std::string_view bytes) override { output += bytes; }
        void blockConverted(const BlockReport&) override { ++blocks; }
    };
    std::string text = kPrograms[0].make(1);
    Listener alone, beside;
    MemorySink oneSink, severalSink;
    Converted one = convertOn(1, text, 1, false, oneSink, &alone);
    Converted several = convertOn(8, text, 1, false, severalSink, &beside);
    EXPECT_TRUE(one.output == several.output);
    EXPECT_TRUE(alone.output == beside.output);
    EXPECT_TRUE(beside.output == several.output);
    EXPECT_EQ(alone.blocks, beside.blocks);
}

// A disk that fills up: what reached it is the start of the file, nothing
// but the closing FINI is offered after the write that failed, and the
// conversion stops reading long before the end of the program (the batches
// in flight are dropped).
TEST(Threads, AFailedOutputEndsTheConversion) {
    std::string text = "G1 X0 Y0\n";
    double x = 0, y = 0;
    for (int i = 0; i < 15000; ++i) text += quarterArc(x, y, 300 + i % 500, i % 2 == 0, 1);
    std::string whole = convertOn(1, text, 1, false).output;
    ASSERT_GT(whole.size(), 20u << 20);
    for (unsigned threads : {1u, 6u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        MemorySink disk(std::size_t(1) << 20);
        Converted run = convertOn(threads, text, 1, false, disk);
        EXPECT_LE(disk.laterWrites, 1);
        EXPECT_EQ(whole.substr(0, disk.bytes.size()), disk.bytes);
        EXPECT_LT(run.inputRead, long(text.size() / 4));
    }
}

// The gaps are sized by this bound: no record may be longer, whatever the
// values (one rounding up to a new digit, the longest texts, NaN).
TEST(Threads, NoPointRecordIsLongerThanItsBound) {
    const double kValues[] = {0, -0.0, 0.0004, -0.0004, 9.9995, -9.9996, 999.9995, 9999.9999, 99999.9996,
                              0x1p33, -0x1p33 + 0.5, 1e15 - 0.0001, 1e16, 1e17, 123456789012345678.0, 1e300,
                              -1e308, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double value : kValues) {
        char text[kMaxFixedLength + 8];
        std::size_t length = std::size_t(writeFixed(text, value, 3) - text);
        double reach = std::fabs(value);
        EXPECT_LE(length, PointText::numberBound(reach)) << value;
        // Within the reach of a point below it, the same bound holds.
        double below = std::nextafter(reach, 0.0);
        EXPECT_LE(std::size_t(writeFixed(text, below, 3) - text), PointText::numberBound(reach)) << value;

        PointText points;
        char record[4 * kMaxFixedLength];
        for (double z : {0.0, value}) {
            std::size_t recordLength = std::size_t(points.write(record, PointText::kGoto, -value, value, z) - record);
            EXPECT_LE(recordLength, PointText::lengthBound(reach, reach, z)) << value;
        }
    }
}

}  // namespace
}  // namespace kvadrix::test
