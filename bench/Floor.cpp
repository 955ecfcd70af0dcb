/*
 * Supplies the baselines a conversion is measured against, in two independent pairs. In the first,
 * a program is decoded once into a list of moves, and the writers then turn that list into output
 * records, so their time holds number formatting, arc sweeping and stdio but no parsing. In the
 * second, a real conversion is recorded together with the output offset reached after each input
 * line, and a copy then reads the input, finds its line ends and writes the recorded bytes. The
 * preparing step of each pair has to run first, outside the timing. The copy works in static
 * buffers, so two copies must not run at once.
 */
#include "Floor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "Decoder.h"
#include "Number.h"
#include "Quadrants.h"

namespace kvadrix::bench {

// Drives the decoder block by block instead of through run(), and takes the resulting position,
// feed and arc from its fields after each line. Modal state such as the motion mode stays in the
// decoder between lines.
std::vector<Move> readMoves(const char* path, int machine) {
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
    std::vector<Move> moves;
    Decoder d;
    d.machineNumber = machine;
    bool first = true;
    // The generated programs have short LF lines and no G0, G4, G58 or sentinel.
    BlockBuffer line;
    while (std::fgets(line.bytes, sizeof line.bytes, in) != nullptr) {
        d.clearBlockState();
        d.interpretBlock(line);
        const Decoder::BlockFields& block = d.thisBlock;
        // The feed goes in ahead of the block's move, and before the check for missing axes, so a
        // line with a feed and no coordinates still yields its record.
        if (block.feedPending == 1) moves.push_back({Move::kFeed, false, 0, 0, 0, 0, 0, 0, 0, 0, block.feed});
        if (block.noX == 1 && block.noY == 1 && block.noZ == 1) continue;
        Move move{Move::kGoto, false, d.curX, d.curY, d.curZ, 0, 0, 0, 0, 0, 0};
        // An arc leaves the flag alone, so the start point is the first linear move even if arcs
        // come before it.
        if (d.motionMode == kLinear && first) {  // the first linear move only names the start point
            move.kind = Move::kFrom;
            first = false;
        } else if (d.motionMode != kLinear) {
            ArcQuantities arc = machine == kMachineIncremental ? d.incrementalArc() : d.absoluteArc();
            ArcAngles angles = resolveQuadrant(d.motionMode, arc);
            if (!angles.resolved) throw std::runtime_error("a generated arc was refused");
            move.kind = Move::kArc;
            move.clockwise = d.motionMode == kClockwise;
            move.centreX = arc.centreX;
            move.centreY = arc.centreY;
            move.radius = arc.radius;
            move.startAngle = angles.startAngle;
            move.endAngle = angles.endAngle;
        }
        moves.push_back(move);
        // The previous position moves on only after the arc has been worked out, so the arc
        // calculation runs while the decoder still holds both the old and the new point.
        d.prevX = d.curX;
        d.prevY = d.curY;
        d.prevZ = d.curZ;
    }
    std::fclose(in);
    return moves;
}

namespace {

// The same sweep as the conversion's, point for point.
template <typename Point>
void sweep(const Move& arc, Point point) {
    bool clockwise = arc.clockwise;
    double angle = arc.startAngle;
    double end = arc.endAngle;
    // A chord over this angle lies at most the tolerance away from the arc, since cos(step / 2) =
    // (radius - tolerance) / radius. For example, radius 100 with a tolerance of 0.01 would give 2
    // * acos(0.9999), about 0.0283 radians.
    double step = std::fabs(2 * std::acos((arc.radius - kChordTolerance) / arc.radius));
    if (clockwise) step = -step;
    double remaining = clockwise ? angle - end : end - angle;
    // If the step is too small to change either angle in double precision, the loop below would
    // not end, so no points are produced.
    if (angle + step == angle || end + step == end) remaining = 0;
    while (remaining > 0) {
        angle += step;
        // Neither end of the arc is passed on. From 0 to 1 with a step of 0.4 the points are at
        // 0.4 and 0.8; 1.2 is past the end and stops the loop. The caller writes the end point
        // itself from the programmed coordinates.
        if (clockwise ? angle > end : angle < end) {
            point(arc.centreX + arc.radius * std::cos(angle), arc.centreY + arc.radius * std::sin(angle));
        }
        remaining = clockwise ? angle - end : end - angle;
    }
}

// Returns the position after the copied text, so calls can be chained. No terminating zero is
// written; the record's length comes from the pointer difference.
char* put(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

template <std::size_t N>
char* put(char* out, const char (&text)[N]) {
    // N includes the literal's terminating zero, which must not reach the output: "\r\n" has N = 3
    // and copies 2 bytes.
    return put(out, text, N - 1);
}

template <FloorNumbers kind>
char* number(char* out, double value, int decimals = 3) {
    // Chosen at compile time, so the timed loops carry no test per number.
    if constexpr (kind == FloorNumbers::kWriteFixed) {
        return writeFixed(out, value, decimals);
    } else {
        // The longest finite double in fixed form has 309 digits before the point; with sign,
        // point and three decimals that is 314 characters, within the 400 allowed.
        return std::to_chars(out, out + 400, value, std::chars_format::fixed, decimals).ptr;
    }
}

template <FloorNumbers kind>
void point(std::FILE* out, const char* keyword, std::size_t length, double x, double y, double z) {
    // Three numbers of up to 314 characters, the 11-character keyword, two commas and the line end
    // come to 957 bytes.
    char record[1400];
    char* at = put(record, keyword, length);
    at = number<kind>(at, x);
    *at++ = ',';
    at = number<kind>(at, y);
    *at++ = ',';
    at = number<kind>(at, z);
    at = put(at, "\r\n");
    std::fwrite(record, 1, std::size_t(at - record), out);
}

template <FloorNumbers kind>
void writeAll(std::FILE* out, const std::vector<Move>& moves) {
    std::fputs("3 3##\r\n      TOOLNO/T1\r\n", out);
    // The longest record here is SURFACE: four numbers of up to 314 characters plus 35 of fixed
    // text make 1291 bytes.
    char record[1400];
    for (const Move& move : moves) {
        switch (move.kind) {
            case Move::kFeed: {
                char* at = put(record, "      FEDRAT/");
                at = number<kind>(at, move.feed, 1);
                at = put(at, "\r\n");
                std::fwrite(record, 1, std::size_t(at - record), out);
                break;
            }
            // The length is passed by hand because the keyword arrives as a plain pointer: six
            // blanks and five characters make 11, for FROM/ and GOTO/ alike.
            case Move::kFrom: point<kind>(out, "      FROM/", 11, move.x, move.y, move.z); break;
            case Move::kGoto: point<kind>(out, "      GOTO/", 11, move.x, move.y, move.z); break;
            case Move::kArc: {
                char* at = put(record, "      SURFACE/");
                at = number<kind>(at, move.centreX);
                *at++ = ',';
                at = number<kind>(at, move.centreY);
                *at++ = ',';
                at = number<kind>(at, move.z);
                at = move.clockwise ? put(at, ",0.00,0.00,-1.00,") : put(at, ",0.00,0.00,1.00,");
                at = number<kind>(at, move.radius);
                at = put(at, "\r\n");
                std::fwrite(record, 1, std::size_t(at - record), out);
                // The points between the ends keep the move's z, so the arc lies in one plane.
                sweep(move, [&](double x, double y) { point<kind>(out, "      GOTO/", 11, x, y, move.z); });
                point<kind>(out, "      GOTO/", 11, move.x, move.y, move.z);
                break;
            }
        }
    }
    std::fputs("      FINI", out);
}

}  // namespace

// The run-time choice is made once per call and selects a whole instantiation of the writer.
void writeFloor(std::FILE* out, const std::vector<Move>& moves, FloorNumbers numbers) {
    if (numbers == FloorNumbers::kWriteFixed) {
        writeAll<FloorNumbers::kWriteFixed>(out, moves);
    } else {
        writeAll<FloorNumbers::kToChars>(out, moves);
    }
}

// Must produce the same records in the same order as writeAll, sweep included, or the comparison
// would no longer be between formatting methods alone.
void writeNaive(std::FILE* out, const std::vector<Move>& moves) {
    std::fputs("3 3##\r\n      TOOLNO/T1\r\n", out);
    for (const Move& move : moves) {
        switch (move.kind) {
            case Move::kFeed: std::fprintf(out, "      FEDRAT/%.1f\r\n", move.feed); break;
            case Move::kFrom: std::fprintf(out, "      FROM/%.3f,%.3f,%.3f\r\n", move.x, move.y, move.z); break;
            case Move::kGoto: std::fprintf(out, "      GOTO/%.3f,%.3f,%.3f\r\n", move.x, move.y, move.z); break;
            case Move::kArc:
                std::fprintf(out, "      SURFACE/%.3f,%.3f,%.3f,0.00,0.00,%s,%.3f\r\n", move.centreX, move.centreY,
                             move.z, move.clockwise ? "-1.00" : "1.00", move.radius);
                sweep(move, [&](double x, double y) { std::fprintf(out, "      GOTO/%.3f,%.3f,%.3f\r\n", x, y, move.z); });
                std::fprintf(out, "      GOTO/%.3f,%.3f,%.3f\r\n", move.x, move.y, move.z);
                break;
        }
    }
    std::fputs("      FINI", out);
}

namespace {

// Keeps the conversion's output and where each line's records end.
class OutputRecorder : public BlockObserver {
public:
    explicit OutputRecorder(PrecomputedOutput& output) : output_(output) {}
    void recordWritten(std::string_view bytes) override { output_.bytes.append(bytes); }
    void blockConverted(const BlockReport& block) override {
        if (output_.lineEnds.size() < std::size_t(block.line)) output_.lineEnds.resize(std::size_t(block.line));
        output_.lineEnds[std::size_t(block.line) - 1] = block.outputEnd;
    }

private:
    PrecomputedOutput& output_;
};

// The size of the program's output buffer; the floor reads in blocks of it too.
constexpr std::size_t kChunk = std::size_t(1) << 18;

// write may accept only part of the data, so the rest is offered again. A result of zero counts as
// failure, which keeps the loop from spinning.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, bytes, size);
        if (done <= 0) return false;
        bytes += done;
        size -= std::size_t(done);
    }
    return true;
}

// Output through a buffer of kChunk bytes, written out whenever it is full.
class ChunkedOutput {
public:
    explicit ChunkedOutput(int fd) : fd_(fd) {}
    bool put(const char* bytes, std::size_t size) {
        while (size > 0) {
            std::size_t room = kChunk - used_;
            std::size_t now = size < room ? size : room;
            std::memcpy(buffer_ + used_, bytes, now);
            used_ += now;
            bytes += now;
            size -= now;
            // Flushing as soon as the buffer is full means there is room for at least one byte on
            // each pass. With 262000 bytes held and 300 to add, 144 fill the buffer, it is
            // written, and 156 start the next.
            if (used_ == kChunk && !flush()) return false;
        }
        return true;
    }
    bool flush() {
        bool written = writeAll(fd_, buffer_, used_);
        used_ = 0;
        return written;
    }

private:
    int fd_;
    std::size_t used_ = 0;
    static char buffer_[kChunk];
};

char ChunkedOutput::buffer_[kChunk];
char inputChunk[kChunk];

}  // namespace

// Runs a full conversion whose stream goes to /dev/null; the bytes are gathered by the observer,
// which writes into the local result by reference.
PrecomputedOutput precomputeOutput(const char* path, int machine) {
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
    PrecomputedOutput output;
    OutputRecorder recorder(output);
    Decoder decoder;
    decoder.inputFile = in;
    decoder.outputFile = std::fopen("/dev/null", "w");
    decoder.machineNumber = machine;
    decoder.observer = &recorder;
    std::strcpy(decoder.toolName, "T1");
    decoder.run();
    std::fclose(decoder.outputFile);
    std::fclose(in);
    return output;
}

long long copyFloor(const char* inputPath, const char* outputPath, const PrecomputedOutput& output) {
    int in = ::open(inputPath, O_RDONLY);
    int out = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = in >= 0 && out >= 0;
    ChunkedOutput chunks(out);
    std::size_t line = 0, written = 0;
    // The records of the next line, once its line end is found.
    auto lineDone = [&] {
        // An input with more lines than were recorded does not belong to this output, so the copy
        // fails.
        if (line >= output.lineEnds.size()) return false;
        std::size_t due = std::size_t(output.lineEnds[line++]);
        // The difference is this line's share of the output. A line that produced no records gives
        // zero, and nothing is copied.
        bool put = chunks.put(output.bytes.data() + written, due - written);
        written = due;
        return put;
    };
    std::size_t kept = 0;  // the start of a line that the next read completes
    while (ok) {
        ssize_t got = ::read(in, inputChunk + kept, kChunk - kept);
        if (got <= 0) {
            if (kept > 0) ok = lineDone();  // a last line without a line end
            break;
        }
        const char* at = inputChunk;
        const char* end = inputChunk + kept + got;
        while (ok) {
            const char* lf = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
            if (lf == nullptr) break;
            ok = lineDone();
            at = lf + 1;
        }
        kept = std::size_t(end - at);
        // The unfinished line moves to the front so the next read continues it. After "N1\nN2\nN3"
        // two lines are done, and "N3" stays with kept = 2. The ranges may overlap, hence memmove.
        std::memmove(inputChunk, at, kept);
    }
    // Bytes recorded after the last line's end still have to go out, followed by whatever the
    // buffer holds.
    ok = ok && chunks.put(output.bytes.data() + written, output.bytes.size() - written) && chunks.flush();
    if (in >= 0) ::close(in);
    // Closing can report a write error that was delayed until then, so its result counts for the
    // output file.
    if (out >= 0 && ::close(out) != 0) ok = false;
    return ok ? (long long)(output.bytes.size()) : -1;
}

}  // namespace kvadrix::bench
