#include "Generator.h"

#include <cstdlib>

namespace kvadrix::bench {

namespace {

// splitmix64: the same numbers from the same seed with any compiler and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    long below(long n) { return long(next() % std::uint64_t(n)); }
    // lo to hi, both included.
    long between(long lo, long hi) { return lo + below(hi - lo + 1); }

private:
    std::uint64_t state_;
};

// Everything is kept in thousandths, so the text never drifts from the path.
constexpr long kReach = 2000000;  // a block that starts farther out moves straight back in

// Unit steps to the axis points of a circle, counter-clockwise from +X.
constexpr int kAxisX[4] = {1, 0, -1, 0};
constexpr int kAxisY[4] = {0, 1, 0, -1};

class Writer {
public:
    Writer(std::FILE* out, int machine) : out_(out), machine_(machine) {}

    void start(long number, const char* g) {
        at_ = std::snprintf(line_, sizeof line_, "N%ld%s%s", number, *g != '\0' ? " " : "", g);
    }
    // A coordinate or centre word: thousandths as typed on machine 3, millimetres with three decimals elsewhere.
    void word(char letter, long thousandths) {
        if (machine_ == 3) {
            at_ += std::snprintf(line_ + at_, sizeof line_ - at_, " %c%ld", letter, thousandths);
        } else {
            long whole = std::labs(thousandths);
            at_ += std::snprintf(line_ + at_, sizeof line_ - at_, " %c%s%ld.%03ld", letter, thousandths < 0 ? "-" : "",
                                 whole / 1000, whole % 1000);
        }
    }
    void feed(long tenths) { at_ += std::snprintf(line_ + at_, sizeof line_ - at_, " F%ld.%ld", tenths / 10, tenths % 10); }
    void end() {
        line_[at_++] = '\n';
        std::fwrite(line_, 1, at_, out_);
    }

private:
    std::FILE* out_;
    int machine_;
    char line_[128];
    int at_ = 0;
};

}  // namespace

void writeProgram(std::FILE* out, const ProgramShape& shape) {
    Random random(shape.seed);
    Writer writer(out, shape.machine);
    long x = 0, y = 0, z = 0;
    auto feedTenths = [&] { return random.between(100, 50000); };

    std::fputs("%\n", out);
    writer.start(1, "G1");
    writer.word('X', x);
    writer.word('Y', y);
    writer.word('Z', z);
    writer.feed(feedTenths());
    writer.end();

    for (long number = 2; number < shape.blocks - 1; ++number) {
        int roll = int(random.below(100));
        if (roll < 2) {  // a feed of its own
            writer.start(number, "");
            writer.feed(feedTenths());
            writer.end();
            continue;
        }
        bool arc = random.below(100) < shape.arcPercent && std::labs(x) <= kReach && std::labs(y) <= kReach;
        bool withFeed = random.below(20) == 0;
        if (!arc) {
            x = random.between(-kReach, kReach);
            y = random.between(-kReach, kReach);
            writer.start(number, "G1");
            writer.word('X', x);
            writer.word('Y', y);
            if (random.below(4) == 0) {
                z = random.between(-50000, 0);
                writer.word('Z', z);
            }
        } else {
            // Radius 1 to 1000 in thousandths, each decade as likely as the others.
            int decade = int(random.below(3));
            long low = 1000;
            for (int i = 0; i < decade; ++i) low *= 10;
            long radius = random.between(low, decade == 2 ? 10 * low : 10 * low - 1);
            bool clockwise = random.below(2) == 0;
            int from = int(random.below(4));  // the axis point the arc starts at
            int to = (from + (clockwise ? 4 - shape.arcQuadrants : shape.arcQuadrants)) % 4;
            long centreX = x - radius * kAxisX[from];
            long centreY = y - radius * kAxisY[from];
            long startX = x, startY = y;
            x = centreX + radius * kAxisX[to];
            y = centreY + radius * kAxisY[to];
            writer.start(number, clockwise ? "G2" : "G3");
            writer.word('X', x);
            writer.word('Y', y);
            bool offsets = shape.machine == 2;
            writer.word('I', offsets ? centreX - startX : centreX);
            writer.word('J', offsets ? centreY - startY : centreY);
        }
        if (withFeed) writer.feed(feedTenths());
        writer.end();
    }
    if (shape.blocks > 2) std::fprintf(out, "N%ld M30\n", shape.blocks - 1);
}

}  // namespace kvadrix::bench
