// The proof of a mended part program. Two conversions: first of the
// reference, the original as it is meant (a mended line end is a line end, a
// mended comment is a comment and nothing else), then of the mended copy,
// both watched block by block. What is kept per line is a hash of its
// records and, for the mended moves, the figures of their one move, so
// memory stays a few bytes a line; a split arc's pieces are measured against
// the arc as their points arrive.
#include "Proof.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Check.h"
#include "Deviation.h"
#include "LineMap.h"
#include "Words.h"

namespace kvadrix::check {

void MendKinds::add(long line, unsigned kinds) {
    if (kinds == 0 || line < 0) return;
    if (std::size_t(line) >= bits_.size()) bits_.resize(std::size_t(line) + 1, 0);
    std::uint8_t& bits = bits_[std::size_t(line)];
    if (bits == 0) ++mended_;
    bits = std::uint8_t(bits | kinds);
}

static_assert(kMendArcPoints < kPointsLimit, "the mender's conversions give an arc fewer points than the program");

namespace {

constexpr std::uint64_t kHashStart = 14695981039346656037u;  // 64-bit FNV-1a

std::uint64_t hashBytes(std::uint64_t hash, std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

std::uint64_t hashValues(std::uint64_t hash, std::initializer_list<double> values) {
    for (double value : values) hash = hashBytes(hash, {reinterpret_cast<const char*>(&value), sizeof value});
    return hash;
}

// Where a line starts. (Adding 0 makes -0 the 0 it equals.)
std::uint64_t entryHash(const Position& p) { return hashValues(kHashStart, {p.x + 0.0, p.y + 0.0, p.z + 0.0}); }

// Each comment replaced by one character that is no value and no letter the
// conversion reads, as '(' and ';' are not: the words around it are read as
// they were, the words in it no longer. The block ends at a NUL, inside a
// comment too, as the conversion ends it.
std::string withoutComments(std::string_view line) {
    std::string_view text = line.substr(0, line.find('\0'));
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

// The original as it is meant, as text, with the original line each of its lines stands for.
struct Reference {
    std::string text;
    LineMap lines;
};

Reference reference(const Program& original, const MendKinds& kinds) {
    Reference meant;
    std::size_t size = 0;
    for (const Line& line : original.lines) size += line.text.size() + 2;
    meant.text.reserve(size);  // a comment made one character, a CR two: never longer
    std::vector<std::int32_t> origins;
    origins.reserve(original.lines.size());
    for (const Line& line : original.lines) {
        unsigned kind = kinds.of(line.origin);
        std::vector<std::string> texts{std::string(line.text)};
        if (kind & kCarriageReturnEnd) texts = splitAtCarriageReturns(line.text);
        if (kind & (kCommentLetter | kLineFitted))
            for (std::string& text : texts) text = withoutComments(text);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            meant.text += texts[k];
            meant.text += lineEndText(k + 1 == texts.size() ? line.end : original.lineEnd);
            origins.push_back(line.origin);
        }
    }
    meant.lines = LineMap(std::move(origins));
    return meant;
}

// What one original line converted to.
struct LineTrace {
    std::uint64_t hash = kHashStart;  // of its records
    std::uint64_t feeds = kHashStart;  // of its FEDRAT/ records
    int movingBlocks = 0, arcs = 0, refused = 0, points = 0;
    bool arcPointsSkipped = false;  // a block of it had more points than the proof gives
    Position start, end;       // of its first and last moving block
    ProgrammedArc arc;         // its first arc, as the machine read it
    double endZ = 0;           // where that arc's points are written
    Position entry;            // where its first block starts
    bool setsMotion = false;   // it holds a G1, G2 or G3 the conversion read
    bool setsCentre = false;   // it holds an I and a J the conversion read
};

// Watches a conversion and hands each original line's trace to `onFinish`.
// An arc past the proof's points gets its circle and end point written and
// nothing between: its line's hash takes instead the figures its points are
// made from (start, end, the I and J it was converted with, its direction),
// so that two lines that hash alike have the same points.
class Tracer final : public BlockObserver {
public:
    explicit Tracer(const LineMap& lines) : lines_(lines) {}

    std::function<void(long origin, LineTrace& trace)> onStart, onFinish;
    std::function<void(const Position& point)> onPoint;

    void typedRecordWritten(const Record& record) override {
        if (!inBlock_) return;
        trace_.hash = hashBytes(trace_.hash, record.bytes);
        if (record.kind == Record::Kind::kFeed) {
            trace_.feeds = hashBytes(trace_.feeds, record.bytes);
        } else if (record.kind == Record::Kind::kGoto || record.kind == Record::Kind::kFrom) {
            ++trace_.points;
            if (onPoint) onPoint(record.point);
        }
    }

    void blockStarting(const BlockReport& block) override {
        long origin = lines_(block.line);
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
        if (block.skippedArcPoints > 0) {
            trace_.arcPointsSkipped = true;
            trace_.hash = hashValues(trace_.hash, {block.start.x, block.start.y, block.start.z, block.end.x, block.end.y,
                                                   block.end.z, block.centreI, block.centreJ, double(block.motionMode)});
        } else if (block.arc) {
            // An arc cut as its chord writes its end alone: the centre it was
            // read with, carried from the lines before, is held to as well.
            trace_.hash = hashValues(trace_.hash, {block.centreI + 0.0, block.centreJ + 0.0});
        }
    }

    void finish() {
        if (origin_ == 0) return;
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

    const LineMap& lines_;
    long origin_ = 0;
    bool inBlock_ = false;
    LineTrace trace_;
};

void convertTraced(std::string_view text, const ProofJob& job, Tracer& tracer) {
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
        conversion.arcPointBudget = kMendArcPoints;
        conversion.arcPointsAtStart = kPointsAtStart;
        conversion.arcPointsPerBlock = kPointsPerBlock;
        convert(conversion, job.legacyEdition);
    }
    tracer.finish();
}

// Where a move starts and ends and the feeds it writes, as one hash: what
// a mended move must keep. (Adding 0 makes -0 the 0 it equals.)
std::uint64_t endsAndFeeds(const LineTrace& trace) {
    const Position& s = trace.start;
    const Position& e = trace.end;
    return hashValues(trace.feeds, {s.x + 0.0, s.y + 0.0, s.z + 0.0, e.x + 0.0, e.y + 0.0, e.z + 0.0});
}

// What a line whose move was mended was meant to do, from the reference:
// where it starts and ends and its feeds (endsAndFeeds, in place of the
// line's hash, which such a line is not held to) and whether it is one
// move, one arc (bits of the line's sets, beside what it sets for the
// lines after it); the arc, for a split arc's line only.
struct MeantMove {
    std::uint64_t ends = kHashStart;
    bool oneMove = false, oneArc = false;
};

struct MeantArc {
    std::int32_t origin = 0;
    ProgrammedArc arc;  // the line's first arc
    double endZ = 0;    // where its points are written
};

// A split arc: the same one move, feed and end, no piece refused or past the
// proof's points, and its pieces' path within the limit of the arc the line
// programs.
bool arcHolds(const MeantMove& meant, const LineTrace& mended, double planeDistance, double heightDistance) {
    return meant.oneArc && meant.ends == endsAndFeeds(mended) && mended.refused == 0 && !mended.arcPointsSkipped &&
           std::hypot(planeDistance, heightDistance) <= kDeviationLimit;
}

// A G0 or G90 line given a G1: one straight move from its start to its end.
bool straightHolds(const MeantMove& meant, const LineTrace& mended) {
    return meant.oneMove && mended.movingBlocks == 1 && mended.arcs == 0 && mended.points == 1 &&
           meant.ends == endsAndFeeds(mended);
}

// For each line, the mend before it that changed what it is read in, or 0:
// a G1 put in changes the motion mode of the lines after it, up to one that
// sets its own; on machine 2, where I and J are offsets from the start, a
// centre written out or the pieces of a split arc change the centre that the
// lines after carry, up to one with its own I and J. (The mends of the text
// alone change nothing: the reference holds them too.) Beside it, the
// nearest mended line before each line.
// `sets` has, for each line of the reference, bit 1 when it sets its own
// motion, bit 2 its own centre; the bits of a mended move above them.
constexpr std::uint8_t kSetsMotion = 1, kSetsCentre = 2;
constexpr std::uint8_t kMeantMove = 4, kOneMove = 8, kOneArc = 16;

struct MendsBefore {
    std::vector<std::int32_t> context, nearest;  // by line
};

MendsBefore mendsBefore(const std::vector<std::uint8_t>& sets, const MendKinds& kinds, int machineNumber) {
    MendsBefore before{std::vector<std::int32_t>(sets.size(), 0), std::vector<std::int32_t>(sets.size(), 0)};
    std::int32_t mode = 0, centre = 0, nearest = 0;
    for (std::size_t origin = 1; origin < sets.size(); ++origin) {
        before.context[origin] = std::max(mode, centre);
        before.nearest[origin] = nearest;
        unsigned kind = kinds.of(long(origin));
        if (sets[origin] & kSetsMotion) mode = 0;
        if (kind & kLinearMode) mode = std::int32_t(origin);
        if (sets[origin] & kSetsCentre) centre = 0;
        if (machineNumber == kMachineIncremental && (kind & (kSplitArc | kCentreWritten))) centre = std::int32_t(origin);
        if (kind != 0) nearest = std::int32_t(origin);
    }
    return before;
}

// The mends to undo for the lines that do not convert as meant (in line
// order): the mend that changed what the line is read in, else the line's
// own mend, else (for a line that was not mended) the nearest mend before
// it. A line that starts elsewhere than it did fails for where a line
// before it left the tool, and one not mended after another that fails
// most likely for that one: it waits for the next proof, unless a mend
// changed what it is read in.
std::set<long> blame(const std::vector<long>& failing, const MendKinds& kinds, const MendsBefore& before,
                     const std::vector<bool>& startMoved) {
    auto causeOf = [&](long origin, bool wait) {
        long cause = before.context[std::size_t(origin)];
        if (cause == 0 && wait && startMoved[std::size_t(origin)]) return 0L;
        if (cause == 0 && kinds.of(origin) != 0) cause = origin;
        // A line not mended after one that fails: that one is the likelier cause.
        if (cause == 0 && wait && failing.front() < origin) return 0L;
        if (cause == 0) cause = before.nearest[std::size_t(origin)];
        return cause;
    };
    std::set<long> undone;
    for (long origin : failing)
        if (long cause = causeOf(origin, true); cause != 0) undone.insert(cause);
    // Something must go when anything fails: the first failing line's own cause.
    if (undone.empty() && !failing.empty())
        if (long cause = causeOf(failing.front(), false); cause != 0) undone.insert(cause);
    // A difference no mend explains: none is kept.
    if (undone.empty() && !failing.empty()) kinds.forEach([&](long origin, unsigned) { undone.insert(origin); });
    return undone;
}

}  // namespace

std::set<long> unprovenMends(const ProofJob& job) {
    const MendKinds& kinds = *job.kinds;
    std::size_t lines = job.original->lines.size() + 1;
    auto movesMended = [&](long origin) { return (kinds.of(origin) & (kSplitArc | kLinearMode)) != 0; };

    // 1. The reference: each line as it is meant, with the figures of the lines whose move was mended.
    // The hash of each line's records; of a mended move, its endsAndFeeds.
    std::vector<std::uint64_t> meantHashes(lines, kHashStart);
    std::vector<MeantArc> meantArcs;  // in line order
    std::size_t arcs = 0;
    kinds.forEach([&](long, unsigned kind) { arcs += (kind & kSplitArc) ? 1 : 0; });
    meantArcs.reserve(arcs);
    std::vector<std::uint8_t> meantSets(lines, 0);  // what each line sets for the lines after it
    std::vector<std::uint64_t> meantEntries(lines, 0);  // where each line starts, hashed
    {
        Reference meant = reference(*job.original, kinds);
        Tracer tracer(meant.lines);
        tracer.onFinish = [&](long origin, LineTrace& trace) {
            std::size_t at = std::size_t(origin);
            std::uint8_t move = meantSets[at] & (kMeantMove | kOneMove | kOneArc);
            if (!movesMended(origin)) {
                meantHashes[at] = trace.hash;
            } else if (move == 0) {  // the first trace of the line is the one it is held to
                meantHashes[at] = endsAndFeeds(trace);
                move = kMeantMove | (trace.movingBlocks == 1 ? kOneMove : 0) |
                       (trace.movingBlocks == 1 && trace.arcs == 1 ? kOneArc : 0);
                if ((kinds.of(origin) & kSplitArc) && trace.arcs > 0)
                    meantArcs.push_back({std::int32_t(origin), trace.arc, trace.endZ});
            }
            meantSets[at] = move | (trace.setsMotion ? kSetsMotion : 0) | (trace.setsCentre ? kSetsCentre : 0);
            meantEntries[at] = entryHash(trace.entry);
        };
        convertTraced(meant.text, job, tracer);
    }

    // 2. The mended copy, each mended move compared as it ends, every other
    // line's records with the reference's.
    std::vector<long> failed;
    std::vector<bool> converted(lines, false), startMoved(lines, false);
    LineMap copyLines(*job.mended);
    Tracer tracer(copyLines);
    ArcDistance distance;
    double heightDistance = 0;
    const MeantArc* meantArc = nullptr;  // of a split arc's line
    auto nextArc = meantArcs.begin();
    unsigned kind = 0;
    tracer.onStart = [&](long origin, LineTrace&) {
        kind = kinds.of(origin);
        while (nextArc != meantArcs.end() && nextArc->origin < origin) ++nextArc;
        bool arcMeant = nextArc != meantArcs.end() && nextArc->origin == origin;
        meantArc = (kind & kSplitArc) && arcMeant ? &*nextArc : nullptr;
        heightDistance = 0;
        if (meantArc != nullptr) distance.begin(meantArc->arc);
    };
    tracer.onPoint = [&](const Position& point) {
        if (meantArc == nullptr) return;
        distance.add({point.x, point.y});
        heightDistance = std::max(heightDistance, std::fabs(point.z - meantArc->endZ));
    };
    tracer.onFinish = [&](long origin, LineTrace& trace) {
        std::size_t at = std::size_t(origin);
        converted[at] = true;
        if (entryHash(trace.entry) != meantEntries[at]) startMoved[at] = true;
        if (!(kind & (kSplitArc | kLinearMode))) {
            if (trace.hash != meantHashes[at] || startMoved[at]) failed.push_back(origin);
            return;
        }
        std::uint8_t sets = meantSets[at];
        MeantMove meant{meantHashes[at], (sets & kOneMove) != 0, (sets & kOneArc) != 0};
        bool holds = (sets & kMeantMove) &&
                     ((kind & kSplitArc) ? meantArc != nullptr && arcHolds(meant, trace, distance.finish(), heightDistance)
                                         : straightHolds(meant, trace));
        if (!holds) failed.push_back(origin);
    };
    convertTraced(joinLines(*job.mended), job, tracer);

    // 3. A line the copy does not convert at all has no records there.
    for (std::size_t origin = 1; origin < lines; ++origin)
        if (!converted[origin] && !movesMended(long(origin)) && meantHashes[origin] != kHashStart)
            failed.push_back(long(origin));
    std::sort(failed.begin(), failed.end());
    failed.erase(std::unique(failed.begin(), failed.end()), failed.end());
    return blame(failed, kinds, mendsBefore(meantSets, kinds, job.machineNumber), startMoved);
}

}  // namespace kvadrix::check
