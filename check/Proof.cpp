// The proof of a mended part program. Two conversions: first of the
// reference, the original as it is meant (a mended line end is a line end, a
// mended comment is a comment and nothing else), then of the mended copy,
// both watched block by block. What is kept per line is a hash of its
// records and, for the few mended lines, the figures of their one move, so
// memory stays a few bytes a line; a split arc's pieces are measured against
// the arc as their points arrive.
#include "Proof.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include "Check.h"
#include "Deviation.h"
#include "Words.h"

namespace kvadrix::check {

namespace {

constexpr std::uint64_t kHashStart = 14695981039346656037u;  // 64-bit FNV-1a

std::uint64_t hashBytes(std::uint64_t hash, std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

bool samePosition(const Position& a, const Position& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::uint32_t entryHash(const Position& p) {
    std::uint64_t hash = kHashStart;
    for (double value : {p.x, p.y, p.z}) hash = hashBytes(hash, {reinterpret_cast<const char*>(&value), sizeof value});
    return std::uint32_t(hash ^ hash >> 32);
}

// Each comment replaced by one character that is no value and no letter the
// conversion reads, as '(' and ';' are not: the words around it are read as
// they were, the words in it no longer.
std::string withoutComments(std::string_view text) {
    std::string bare;
    std::size_t from = 0;
    for (const words::Comment& span : words::comments(text)) {
        bare.append(text, from, span.begin - from);
        bare += words::kInertChar;
        from = span.end;
    }
    bare.append(text, from);
    return bare;
}

Program reference(const Program& original, const MendKinds& kinds) {
    Program meant;
    meant.lineEnd = original.lineEnd;
    meant.storage = original.storage;
    for (std::size_t i = 0; i < original.lines.size(); ++i) {
        const Line& line = original.lines[i];
        auto found = kinds.find(long(i) + 1);
        unsigned kind = found == kinds.end() ? 0 : found->second;
        std::vector<std::string> texts{std::string(line.text)};
        if (kind & kCarriageReturnEnd) texts = splitAtCarriageReturns(line.text);
        if (kind & (kCommentLetter | kLineFitted))
            for (std::string& text : texts) text = withoutComments(text.substr(0, text.find('\0')));
        replaceLine(meant, meant.lines, line, texts);
    }
    return meant;
}

// What one original line converted to.
struct LineTrace {
    std::uint64_t hash = kHashStart;
    std::string feeds;         // its FEDRAT/ records
    int movingBlocks = 0, arcs = 0, refused = 0, points = 0;
    Position start, end;       // of its first and last moving block
    ProgrammedArc arc;         // its first arc, as the machine read it
    double endZ = 0;           // where that arc's points are written
    Position entry;            // where its first block starts
    bool setsMotion = false;   // it holds a G1, G2 or G3 the conversion read
    bool setsCentre = false;   // it holds an I and a J the conversion read
};

// Watches a conversion and hands each original line's trace to `finish`.
class Tracer final : public BlockObserver {
public:
    Tracer(const Program& program, std::vector<std::uint64_t>& hashes) : program_(program), hashes_(hashes) {}

    std::function<void(long origin, LineTrace& trace)> onStart, onFinish;
    std::function<void(const Position& point)> onPoint;

    void typedRecordWritten(const Record& record) override {
        if (!inBlock_) return;
        trace_.hash = hashBytes(trace_.hash, record.bytes);
        if (record.kind == Record::Kind::kFeed) {
            trace_.feeds += record.bytes;
        } else if (record.kind == Record::Kind::kGoto || record.kind == Record::Kind::kFrom) {
            ++trace_.points;
            if (onPoint) onPoint(record.point);
        }
    }

    void blockStarting(const BlockReport& block) override {
        long origin = originOf(block.line);
        if (origin != origin_) {
            finish();
            origin_ = origin;
            trace_ = LineTrace{};
            trace_.entry = block.start;
            if (onStart) onStart(origin_, trace_);
        }
        inBlock_ = true;
        noteModalWords(block);
        if (!block.moved) return;
        if (trace_.movingBlocks++ == 0) trace_.start = block.start;
        if (block.arc && trace_.arcs++ == 0) {
            trace_.arc = {{block.start.x, block.start.y}, {block.end.x, block.end.y}, {block.centreX, block.centreY},
                          block.motionMode == kClockwise};
            trace_.endZ = block.end.z;
        }
    }

    void blockConverted(const BlockReport& block) override {
        inBlock_ = false;
        if (block.moved) trace_.end = block.end;
        if (block.arcRefused) ++trace_.refused;
    }

    void finish() {
        if (origin_ == 0) return;
        hashes_[std::size_t(origin_)] = trace_.hash;
        if (onFinish) onFinish(origin_, trace_);
        origin_ = 0;
    }

private:
    // Which words of the block set what later blocks are read in: its own
    // I and J (a centre), a G1, G2 or G3 (the motion mode).
    void noteModalWords(const BlockReport& block) {
        trace_.setsCentre = trace_.setsCentre || block.centreSet == CentreSet::kBoth;
        trace_.setsMotion = trace_.setsMotion || block.motionSet == MotionSet::kSet;
    }

    long originOf(long line) const {
        if (program_.lines.empty()) return 0;
        std::size_t index = std::min(program_.lines.size(), std::size_t(std::max(1L, line))) - 1;
        return program_.lines[index].origin;
    }

    const Program& program_;
    std::vector<std::uint64_t>& hashes_;
    long origin_ = 0;
    bool inBlock_ = false;
    LineTrace trace_;
};

void convertTraced(const Program& program, const ProofJob& job, Tracer& tracer) {
    std::string text = joinLines(program);
    if (!text.empty()) {
        // The records are composed as for a file, and dropped.
        struct Discarded final : ByteSink {
            bool write(const char*, std::size_t) override { return true; }
        } discarded;
        ConversionJob conversion;
        conversion.inputText = text;
        conversion.sink = &discarded;
        conversion.machineNumber = job.machineNumber;
        conversion.observer = &tracer;
        conversion.arcPointBudget = double(kPointsLimit);
        convert(conversion, job.legacyEdition);
    }
    tracer.finish();
}

// A split arc: the same one move, feed and end, no piece refused, and its
// pieces' path within the limit of the arc the line programs.
bool arcHolds(const LineTrace& meant, const LineTrace& mended, double planeDistance, double heightDistance) {
    bool oneArc = meant.movingBlocks == 1 && meant.arcs == 1;
    bool sameEnds = samePosition(meant.start, mended.start) && samePosition(meant.end, mended.end);
    return oneArc && sameEnds && mended.refused == 0 && meant.feeds == mended.feeds &&
           std::hypot(planeDistance, heightDistance) <= kDeviationLimit;
}

// A G0 or G90 line given a G1: one straight move from its start to its end.
bool straightHolds(const LineTrace& meant, const LineTrace& mended) {
    return meant.movingBlocks == 1 && mended.movingBlocks == 1 && mended.arcs == 0 && mended.points == 1 &&
           samePosition(meant.start, mended.start) && samePosition(meant.end, mended.end) && meant.feeds == mended.feeds;
}

// For each line, the mend before it that changed what it is read in, or 0:
// a G1 put in changes the motion mode of the lines after it, up to one that
// sets its own; on machine 2, where I and J are offsets from the start, a
// centre written out or the pieces of a split arc change the centre that the
// lines after carry, up to one with its own I and J. (The mends of the text
// alone change nothing: the reference holds them too.)
// `sets` has, for each line of the reference, bit 1 when it sets its own
// motion, bit 2 its own centre.
constexpr std::uint8_t kSetsMotion = 1, kSetsCentre = 2;

std::vector<long> contextMends(const std::vector<std::uint8_t>& sets, const MendKinds& kinds, int machineNumber) {
    std::vector<long> cause(sets.size(), 0);
    long mode = 0, centre = 0;
    for (std::size_t origin = 1; origin < sets.size(); ++origin) {
        cause[origin] = std::max(mode, centre);
        unsigned kind = kindOf(kinds, long(origin));
        if (sets[origin] & kSetsMotion) mode = 0;
        if (kind & kLinearMode) mode = long(origin);
        if (sets[origin] & kSetsCentre) centre = 0;
        if (machineNumber == kMachineIncremental && (kind & (kSplitArc | kCentreWritten))) centre = long(origin);
    }
    return cause;
}

// The mends to undo for the lines that do not convert as meant: the mend
// that changed what the line is read in, else the line's own mend, else
// (for a line that was not mended) the nearest mend before it. A line
// that starts elsewhere than it did fails for where a line before it left
// the tool, and one not mended after another that fails most likely for
// that one: it waits for the next proof, unless a mend changed what it is
// read in.
std::set<long> blame(const std::set<long>& failing, const MendKinds& kinds, const std::vector<long>& context,
                     const std::set<long>& startMoved) {
    auto causeOf = [&](long origin, bool wait) {
        long cause = context[std::size_t(origin)];
        if (cause == 0 && wait && startMoved.count(origin) != 0) return 0L;
        if (cause == 0 && kindOf(kinds, origin) != 0) cause = origin;
        // A line not mended after one that fails: that one is the likelier cause.
        if (cause == 0 && wait && *failing.begin() < origin) return 0L;
        if (cause == 0) {
            auto before = kinds.lower_bound(origin);
            if (before != kinds.begin()) cause = std::prev(before)->first;
        }
        return cause;
    };
    std::set<long> undone;
    for (long origin : failing)
        if (long cause = causeOf(origin, true); cause != 0) undone.insert(cause);
    // Something must go when anything fails: the first failing line's own cause.
    if (undone.empty() && !failing.empty())
        if (long cause = causeOf(*failing.begin(), false); cause != 0) undone.insert(cause);
    // A difference no mend explains: none is kept.
    if (undone.empty() && !failing.empty())
        for (const auto& [origin, kind] : kinds) undone.insert(origin);
    return undone;
}

}  // namespace

std::set<long> unprovenMends(const ProofJob& job) {
    const MendKinds& kinds = *job.kinds;
    std::size_t lines = job.original->lines.size() + 1;

    // 1. The reference: each line as it is meant, with the figures of the lines whose move was mended.
    Program meant = reference(*job.original, kinds);
    std::vector<std::uint64_t> meantHashes(lines, kHashStart);
    std::map<long, LineTrace> meantMoves;
    std::vector<std::uint8_t> meantSets(lines, 0);  // what each line sets for the lines after it
    std::vector<std::uint32_t> meantEntries(lines, 0);  // where each line starts, hashed
    Tracer reference(meant, meantHashes);
    reference.onFinish = [&](long origin, LineTrace& trace) {
        if (kindOf(kinds, origin) & (kSplitArc | kLinearMode)) meantMoves[origin] = trace;
        meantSets[std::size_t(origin)] = (trace.setsMotion ? kSetsMotion : 0) | (trace.setsCentre ? kSetsCentre : 0);
        meantEntries[std::size_t(origin)] = entryHash(trace.entry);
    };
    convertTraced(meant, job, reference);

    // 2. The mended copy, each mended move compared as it ends.
    std::vector<std::uint64_t> mendedHashes(lines, kHashStart);
    std::set<long> failed;
    Tracer copy(*job.mended, mendedHashes);
    ArcDistance distance;
    double heightDistance = 0;
    const LineTrace* meantMove = nullptr;
    unsigned kind = 0;
    copy.onStart = [&](long origin, LineTrace&) {
        kind = kindOf(kinds, origin);
        auto found = meantMoves.find(origin);
        meantMove = found == meantMoves.end() ? nullptr : &found->second;
        heightDistance = 0;
        if ((kind & kSplitArc) && meantMove != nullptr && meantMove->arcs > 0) distance.begin(meantMove->arc);
    };
    copy.onPoint = [&](const Position& point) {
        if (!(kind & kSplitArc) || meantMove == nullptr || meantMove->arcs == 0) return;
        distance.add({point.x, point.y});
        heightDistance = std::max(heightDistance, std::fabs(point.z - meantMove->endZ));
    };
    std::set<long> startMoved;
    copy.onFinish = [&](long origin, LineTrace& trace) {
        if (entryHash(trace.entry) != meantEntries[std::size_t(origin)]) startMoved.insert(origin);
        if (!(kind & (kSplitArc | kLinearMode))) return;
        bool holds = meantMove != nullptr &&
                     ((kind & kSplitArc) ? meantMove->arcs > 0 && arcHolds(*meantMove, trace, distance.finish(), heightDistance)
                                         : straightHolds(*meantMove, trace));
        if (!holds) failed.insert(origin);
    };
    convertTraced(*job.mended, job, copy);

    // 3. Every other line converts to the records it had.
    for (std::size_t origin = 1; origin < lines; ++origin) {
        if (kindOf(kinds, long(origin)) & (kSplitArc | kLinearMode)) continue;
        if (meantHashes[origin] != mendedHashes[origin]) failed.insert(long(origin));
    }
    return blame(failed, kinds, contextMends(meantSets, kinds, job.machineNumber), startMoved);
}

}  // namespace kvadrix::check
