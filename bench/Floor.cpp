#include "Floor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "Decoder.h"
#include "Number.h"
#include "Quadrants.h"

namespace kvadrix::bench {

std::vector<Move> readMoves(const char* path, int machine) {
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
    std::vector<Move> moves;
    Decoder d;
    d.machineNumber = machine;
    bool first = true;
    // The generated programs have short LF lines and no G0, G4, G58 or sentinel.
    char line[kBlockBufferSize];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        d.clearBlockState();
        d.interpretBlock(line, nullptr);
        const Decoder::BlockFields& block = d.thisBlock;
        if (block.feedPending == 1) moves.push_back({Move::kFeed, false, 0, 0, 0, 0, 0, 0, 0, 0, block.feed});
        if (block.noX == 1 && block.noY == 1 && block.noZ == 1) continue;
        Move move{Move::kGoto, false, d.curX, d.curY, d.curZ, 0, 0, 0, 0, 0, 0};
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
    double step = std::fabs(2 * std::acos((arc.radius - kChordTolerance) / arc.radius));
    if (clockwise) step = -step;
    double remaining = clockwise ? angle - end : end - angle;
    if (angle + step == angle || end + step == end) remaining = 0;
    while (remaining > 0) {
        angle += step;
        if (clockwise ? angle > end : angle < end) {
            point(arc.centreX + arc.radius * std::cos(angle), arc.centreY + arc.radius * std::sin(angle));
        }
        remaining = clockwise ? angle - end : end - angle;
    }
}

char* put(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

template <std::size_t N>
char* put(char* out, const char (&text)[N]) {
    return put(out, text, N - 1);
}

template <FloorNumbers kind>
char* number(char* out, double value, int decimals = 3) {
    if constexpr (kind == FloorNumbers::kWriteFixed) {
        return writeFixed(out, value, decimals);
    } else {
        return std::to_chars(out, out + 400, value, std::chars_format::fixed, decimals).ptr;
    }
}

template <FloorNumbers kind>
void point(std::FILE* out, const char* keyword, std::size_t length, double x, double y, double z) {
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
                sweep(move, [&](double x, double y) { point<kind>(out, "      GOTO/", 11, x, y, move.z); });
                point<kind>(out, "      GOTO/", 11, move.x, move.y, move.z);
                break;
            }
        }
    }
    std::fputs("      FINI", out);
}

}  // namespace

void writeFloor(std::FILE* out, const std::vector<Move>& moves, FloorNumbers numbers) {
    if (numbers == FloorNumbers::kWriteFixed) {
        writeAll<FloorNumbers::kWriteFixed>(out, moves);
    } else {
        writeAll<FloorNumbers::kToChars>(out, moves);
    }
}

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

}  // namespace kvadrix::bench
