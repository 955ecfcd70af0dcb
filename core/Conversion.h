// The conversion as a library: what a program hands the core, what the core
// tells it block by block, and one entry point per edition. This header is
// the same for both editions, so one program can link and offer both.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>

#include "ByteSink.h"
#include "Console.h"
#include "ReadBlock.h"
#include "Words.h"

// Compiled as part of an edition's core, this edition's namespace is inline,
// and it has to be declared so before this header names both editions.
#ifdef KVADRIX_LEGACY_EDITION
#include "Edition.h"
#endif

namespace kvadrix {

// Machine numbers the operator types.
inline constexpr int kMachineNeuron = 1;       // ВФ11-М8 with the НЕЙРОН controller
inline constexpr int kMachineIncremental = 2;  // FCQV-83NC with NS-720: I, J relative to the start point
inline constexpr int kMachineThousandths = 3;  // MA655A3 with 2U-32: coordinates in thousandths

// Largest sagitta allowed between an arc and the chords that replace it.
inline constexpr double kChordTolerance = 0.02;

// An arc's end farther than this from the circle through its start about its
// centre is off the circle: the centre or the end is written wrong.
inline constexpr double kOffCircleLimit = 0.02;

// One block is one line of at most 98 characters, its line end included; a
// longer line is read as several blocks.
inline constexpr int kBlockTextLimit = 98;

// A position in output units (machine 3's thousandths already scaled).
struct Position {
    double x = 0, y = 0, z = 0;
};

// What a block's own words did to the state the blocks after it are read in.
enum class MotionSet : unsigned char {
    kKept,  // no G1, G2 or G3: the motion mode carried over
    kSet,   // a G1, G2 or G3 set it (to the mode it had, perhaps)
};
enum class CentreSet : unsigned char {
    kCarried,  // neither I nor J: the centre values of earlier blocks
    kOnlyI,    // its own I, J carried over
    kOnlyJ,    // its own J, I carried over
    kBoth,     // its own I and J
};

// What one block of the part program made of the output.
struct BlockReport {
    // The part program's line that the block starts on, from 1. A line is
    // counted at its line feed, so a line longer than a block gives several
    // blocks with the same number, and a lone CR runs two lines into one.
    long line = 0;
    std::string_view text;     // the block as read, its line end included
    // The block's bytes as they were read: `text` and, when a NUL byte ends
    // it early, the bytes past the NUL that the conversion never sees.
    std::string_view bytes;
    // The block as the conversion read it: its X, Y, Z, I, J and F words
    // (values, or that a value is missing, and spans as offsets into
    // `text`) and its G words as codes. Valid while the observer is called.
    const ReadBlock* read = nullptr;
    std::uint64_t outputBegin = 0, outputEnd = 0;  // byte range of its records in the output
    Position start;            // where the block's move starts
    Position end;              // where the block leaves the position
    MotionMode motionMode = kLinear;          // the motion mode the block was converted in
    MotionSet motionSet = MotionSet::kKept;   // whether its own G words set it
    CentreSet centreSet = CentreSet::kCarried;  // which centre values are its own
    Positioning positioning = kNoPositioning;  // kHoldPosition G58, kRapidPosition G0 or G90
    bool moved = false;        // the block was not passed over (a move or an arc was tried)
    bool arc = false;          // converted as an arc (written or refused)
    bool arcRefused = false;   // an arc whose end equals its start: nothing written
    double centreX = 0, centreY = 0, radius = 0;  // the arc's circle as the machine reads it
    // The I and J the arc was converted with, carried or its own: the centre
    // on machines 1 and 3, its offset from the start on machine 2. With the
    // start, the end and the direction they make the arc's every point.
    double centreI = 0, centreJ = 0;
    // Points the arc would have had but for the job's arcPointBudget (its
    // SURFACE/ and end point were written, nothing between); 0 when it was cut.
    double skippedArcPoints = 0;
    // Skipped within the arc's own budget: the arcs may not get that many
    // points together (the job's arcPointsAtStart and arcPointsPerBlock).
    bool arcPointsSpent = false;
    // The address words the conversion took: bit k is set when the letter
    // text[k] (X, Y, Z, I, J, F or G) began a word whose value was read.
    std::bitset<128> wordsTaken;
    // Machine 1: a G0 or G90 block whose target is X0 Y0 Z0, passed over for
    // that alone; the position stays where it was.
    bool originSkipped = false;
};

// A record as numbers, beside its text. The numbers are those the text
// stands for (rounded as written, within a unit of the last place).
struct Record {
    enum class Kind { kText, kFrom, kGoto, kFeed, kSurface };
    std::string_view bytes;  // the record's text, its line end included (none for FINI)
    Kind kind = Kind::kText;  // kText: the header, TOOLNO/, FINI; its numbers mean nothing
    Position point;           // FROM/, GOTO/: the point; SURFACE/: the centre and its Z
    double radius = 0;        // SURFACE/
    bool clockwise = false;   // SURFACE/: the axis is -Z (G2)
    double feed = 0;          // FEDRAT/
};

// Told about every block once its records are written. Without an observer
// the conversion does none of this work.
class BlockObserver {
public:
    // Every write to the output, in order, the file header and FINI included.
    virtual void recordWritten(std::string_view /*bytes*/) {}
    // The same write with its numbers; by default handed to recordWritten.
    virtual void typedRecordWritten(const Record& record) { recordWritten(record.bytes); }
    // Before the block's records, with all but outputEnd and arcRefused known.
    virtual void blockStarting(const BlockReport& /*block*/) {}
    virtual void blockConverted(const BlockReport& block) = 0;
    // Asked after blockStarting when the conversion has no output file:
    // false, and the block's FEDRAT/, FROM/, GOTO/ and SURFACE/ records come
    // with their numbers only (empty bytes, none counted as written), which
    // spares composing text that nobody reads.
    virtual bool wantsRecordText() const { return true; }

protected:
    ~BlockObserver() = default;
};

// Several observers on one conversion, told in the order given (null ones
// are left out). Their types are known here, so on the conversion's busiest
// path, a record at a time, each is called directly (mark them final).
template <typename... Observers>
class ObserverFanOut final : public BlockObserver {
public:
    explicit ObserverFanOut(Observers*... observers) : observers_(observers...) {}

    void typedRecordWritten(const Record& record) override {
        each([&](auto& observer) { observer.typedRecordWritten(record); });
    }
    bool wantsRecordText() const override {
        bool wanted = false;
        each([&](const auto& observer) { wanted = wanted || observer.wantsRecordText(); });
        return wanted;
    }
    void blockStarting(const BlockReport& block) override {
        each([&](auto& observer) { observer.blockStarting(block); });
    }
    void blockConverted(const BlockReport& block) override {
        each([&](auto& observer) { observer.blockConverted(block); });
    }

private:
    template <typename Call>
    void each(Call call) const {
        std::apply([&](auto*... observer) { ((observer != nullptr ? call(*observer) : void()), ...); }, observers_);
    }

    std::tuple<Observers*...> observers_;
};

struct ConversionJob {
    // The part program, read to its end in 64 KiB blocks. Unbuffered (setvbuf
    // with _IONBF before any read), it is read straight into the conversion's
    // block; with a buffer, stdio allocates that buffer at the first read.
    std::FILE* input = nullptr;
    std::string_view inputText;   // the part program held whole, read when input is null
    std::FILE* output = nullptr;  // the CLDATA records are written here; none when null
    ByteSink* sink = nullptr;     // or here, in place of output
    int machineNumber = 0;
    std::string_view toolName;    // cut to its first 39 characters, as the dialogue does
    const Console* warnings = nullptr;  // where arc warnings go; none when null
    BlockObserver* observer = nullptr;
    // 0: every arc is cut into points. Otherwise an arc that calls for more
    // points than this gets none: a program that only looks at the path (a
    // check, a drawing) stays bounded by its text, however large an arc.
    double arcPointBudget = 0;
    // Processors the conversion may use. Above 1, the points of its arcs are
    // cut and formatted on as many threads more (at most 15) while the
    // caller's thread reads on; the output is the same, byte for byte and in
    // the order of the blocks, and a failed output still ends the conversion.
    // Only a conversion into `sink` without an observer takes them, and then
    // the sink is written from those threads too: an observer hears every
    // record in order on the caller's thread, and a stream is written by the
    // caller's thread alone. A program without arcs, or whose output fits
    // 256 KiB, starts no thread.
    unsigned threads = 1;
    // With a budget: the points all arcs may get together, before the first
    // block and more a block, so that the points of a run stay within its
    // blocks times a constant; arcPointsPerBlock 0: each arc is bounded alone.
    double arcPointsAtStart = 0;
    double arcPointsPerBlock = 0;
};

struct ConversionOutcome {
    int refusedArcs = 0;  // arcs refused with a warning: the file must not be used
};

// The conversion of each edition. The streams stay the caller's: their
// errors (a full disk, an unreadable input) are the caller's to check.
//
// outputName: the CLDATA file's name for a part program's name as the
// operator types it, directory part included: everything before the first
// '.' after the first character, then "_t.dat". The editions differ for a
// name without such a '.' of 15 characters or more.
namespace current {
ConversionOutcome convert(const ConversionJob& job);
std::string outputName(std::string_view typed);
}
namespace legacy {
ConversionOutcome convert(const ConversionJob& job);
std::string outputName(std::string_view typed);
}

inline ConversionOutcome convert(const ConversionJob& job, bool legacyEdition) {
    return legacyEdition ? legacy::convert(job) : current::convert(job);
}

inline std::string outputName(std::string_view typed, bool legacyEdition) {
    return legacyEdition ? legacy::outputName(typed) : current::outputName(typed);
}

}  // namespace kvadrix
