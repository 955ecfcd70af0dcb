// The text of a FROM/ or GOTO/ record, composed in place: the keyword, X and
// Y, then ",Z" and the line end. Points in a row mostly share their Z (every
// point of an arc does), so that tail is kept from the last point and copied.
// Both the conversion and the threads that format arcs (ArcThreads) compose
// points here.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Number.h"

namespace kvadrix {

class PointText {
public:
    enum Keyword { kFrom, kGoto };

    // Bytes past a record's end that composing it may write over (the tail
    // is copied in one piece of this size).
    static constexpr std::size_t kOverrun = 16;

    // Composes the record at `out` and returns its end.
    char* write(char* out, Keyword keyword, double x, double y, double z) {
        // Both keywords have eleven characters; each is copied in one 16-byte piece.
        static constexpr char kKeywords[][16] = {"      FROM/", "      GOTO/"};
        std::memcpy(out, kKeywords[keyword], 16);
        out += 11;
        out = writeFixed(out, x, 3);
        *out++ = ',';
        out = writeFixed(out, y, 3);
        if (std::bit_cast<std::uint64_t>(z) != tailZ_ || tailSize_ == 0) keepTail(z);
        if (tailSize_ <= kOverrun) {
            std::memcpy(out, tail_, kOverrun);
        } else {
            std::memcpy(out, tail_, tailSize_);
        }
        return out + tailSize_;
    }

    // The longest record write composes for a point within `reachX` of 0 in
    // X, `reachY` in Y, and at `z`.
    static std::size_t lengthBound(double reachX, double reachY, double z) {
        return 11 + numberBound(reachX) + 1 + numberBound(reachY) + 1 + numberBound(std::fabs(z)) + 2;
    }

    // The longest text writeFixed(v, 3) gives for |v| <= reach: a sign, the
    // whole part (one digit more than `reach` has, for a rounding that
    // carries), the point and three places. NaN and infinity: the longest text.
    static std::size_t numberBound(double reach) {
        std::size_t digits = 1;
        for (double limit = 10; !(reach < limit); limit *= 10) {
            if (++digits > 309) return kMaxFixedLength;
        }
        return 1 + (digits + 1) + 1 + 3;
    }

private:
    void keepTail(double z) {
        char* tail = tail_;
        *tail++ = ',';
        tail = writeFixed(tail, z, 3);
        std::memcpy(tail, "\r\n", 2);
        tailSize_ = std::size_t(tail + 2 - tail_);
        tailZ_ = std::bit_cast<std::uint64_t>(z);
    }

    char tail_[kMaxFixedLength + 3 > kOverrun ? kMaxFixedLength + 3 : kOverrun] = {};
    std::size_t tailSize_ = 0;
    std::uint64_t tailZ_ = 0;
};

}  // namespace kvadrix
