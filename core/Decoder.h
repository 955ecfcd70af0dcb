// The conversion state of one part program and the operations that work on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "ArcSweep.h"
#include "ArcThreads.h"
#include "Edition.h"
#include "Conversion.h"
#include "Number.h"
#include "PointText.h"
#include "Quadrants.h"
#include "ReadBlock.h"
#include "Words.h"

namespace kvadrix::KVADRIX_EDITION {

// Result of the arc routines: written, or the reason the arc was refused
// (its end point equals its start point, a whole circle).
enum ArcError : int {
    kArcWritten = 0,
    kAbsoluteCounterClockwise = -11,    // arcAbsolute, G3
    kAbsoluteClockwise = -12,           // arcAbsolute, G2
    kIncrementalCounterClockwise = -21, // arcIncremental, G3
    kIncrementalClockwise = -22,        // arcIncremental, G2
};

// Value of dwell, set by G4.
inline constexpr int kDwellCode = 4;

// An X, Y or Z word with this value marks a block that is passed over.
inline constexpr float kCoordinateSentinel = 9999999.0f;

// A block's buffer: its text (kBlockTextLimit, in Conversion.h) and a terminator, and one byte more.
inline constexpr int kBlockBufferSize = 100;
inline constexpr int kToolNameLimit = 39;

// The buffer a block is read from: the block text, terminated, at its start,
// and after it whatever an earlier line left there, which nothing reads.
struct BlockBuffer {
    char bytes[kBlockBufferSize] = {};
};

// The part program is read, and the output written, in blocks of these sizes.
inline constexpr std::size_t kInputChunkSize = std::size_t(1) << 16;
inline constexpr std::size_t kOutputChunkSize = std::size_t(1) << 16;

// The whole state of one conversion. The "current" position (curX, curY,
// curZ) is the target of the block in hand, the "previous" one (prevX, prevY,
// prevZ) the start of its move; both are in output units, machine 3's
// thousandths already scaled. The caller (the dialogue) sets the inputs,
// run() converts.
class Decoder {
public:
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // --- inputs: set by the caller before run; the streams stay the caller's
    std::FILE* inputFile = nullptr;
    std::string_view inputText;          // read instead when inputFile is null; what is left of it
    std::FILE* outputFile = nullptr;
    ByteSink* outputSink = nullptr;      // written instead of outputFile when set
    char toolName[kToolNameLimit + 1] = {};  // as typed, written into TOOLNO/
    int machineNumber = 0;  // as typed: 1, 2, 3 (above); any other value takes absolute centres and no
                            // scale like 1, but its G0/G90 moves to the origin are not passed over
    const Console* warnings = nullptr;  // where arc warnings go; none when null
    BlockObserver* observer = nullptr;  // told about every block when set
    double arcPointBudget = 0;          // most points an arc may get; 0 no limit (ConversionJob)
    // When set, the records are composed into its batches and the points of the arcs are left to its
    // threads, which write outputSink (ConversionJob::threads); never with an observer.
    ArcThreads* arcThreads = nullptr;
    double arcPointsAtStart = 0;        // what the arcs may get together before the first block,
    double arcPointsPerBlock = 0;       // and more a block; 0 no limit (ConversionJob)

    // --- block text: the block in hand, its copy, the look-ahead;
    // the block and the look-ahead trade buffers when the next block is taken
    BlockBuffer* currentBlock = nullptr;  // one of blockBuffers while a block is in hand, else null
    BlockBuffer* nextBlock = nullptr;     // the other one when the look-ahead found a line, else null
    BlockBuffer blockBuffers[2];
    char blockEcho[kBlockBufferSize] = {};  // printed by the arc warning
    int echoLength = 0;                    // its bytes as read, a NUL among them included

    // --- modal: carried from block to block
    double curX = 0, curY = 0, curZ = 0;     // X, Y, Z words (scaled); G4 puts curX back
    double prevX = 0, prevY = 0, prevZ = 0;  // the origin, then curX, curY, curZ after each move
    double scale = 0.001;                    // applied to X, Y, Z, I, J on machine 3
    double centreI = 0, centreJ = 0;         // last I and J words, scaled like coordinates
    double savedX = 0;                       // curX before the block in hand; G4 restores it
    int motionMode = kLinear;                // G1 1 linear, G2 2 clockwise, G3 3 counter-clockwise
    int firstMove = 1;                       // 1 until the FROM/ record is written

    // --- this block only: all 0 when a block is read, cleared by clearBlockState
    // (the fields are declared in the order they are cleared)
    struct BlockFields {
        int noX = 0, noY = 0, noZ = 0;  // 1 when the block has no X (Y, Z) word
        int positioning = 0;            // 1 G58 (no motion), 2 G0 or G90
        int dwell = 0;                  // 4 when the block holds G4
        int feedPending = 0;            // 1 when an F word asks for a FEDRAT/ record
        float feed = 0;                 // value of the F word
        float wordX = 0, wordY = 0, wordZ = 0, wordI = 0, wordJ = 0;  // values as read, unscaled
        int sentinelSeen = 0;           // 1 when an X, Y or Z word equals the sentinel
        int gNumber = 0;                // number of the G word being applied
    };
    BlockFields thisBlock;

    // --- the run's result
    int refusedArcs = 0;  // arcs refused with a warning
    double skippedArcPoints = 0;  // of the last arc: the points arcPointBudget kept it from getting
    bool arcPointsSpent = false;  // of the last arc: skipped as the arcs before it took what was left
    double arcPointsLeft = 0;     // what the arcs may still get together, with arcPointsPerBlock

    // Conversion loop: header, TOOLNO/, every block, FINI, and the output flushed.
    void run();
    // Hands the records composed so far to outputSink or outputFile. Whoever writes records
    // without run (the arc routines alone, say) calls it before reading the file.
    void flushOutput();
    // Hands the records on when the next one might not fit: to arcThreads, or as flushOutput does.
    void handOn();
    void clearBlockState();

    // Block reading: the block in `block` is read (readBlock), then applied to the state.
    void interpretBlock(const BlockBuffer& block);
    void apply(const ReadBlock& read);
    const ReadBlock& lastRead() const { return read_; }  // the block in hand as read

    // Output of one block.
    void dispatchMotion();
    bool passedOver() const;
    bool movesNothing() const;        // passed over whatever the machine
    bool passedOverAtOrigin() const;  // machine 1's rule alone
    void writeLinearMove();

    // Circular moves: the circle of the block in hand, resolved and swept.
    ArcError arcAbsolute();
    ArcError arcIncremental();
    ArcQuantities absoluteArc() const;
    ArcQuantities incrementalArc() const;
    void sweepArc(double centreX, double centreY, double radius, double startAngle, double endAngle);
    void leavePointsToThreads(ArcSweep& sweep);
    void reportArcError(ArcError code);

private:
    int readLine(BlockBuffer& buffer, long& line);
    void fillInput();
    void observeBlock();
    ArcError sweepResolved(const ArcQuantities& arc, ArcError refusal);

    // CLDATA records.
    void writeText(std::string_view text);
    void writeToolRecord();
    void writeFeed();
    using PointKeyword = PointText::Keyword;
    static constexpr PointKeyword kFrom = PointText::kFrom, kGoto = PointText::kGoto;
    void writePoint(PointKeyword keyword, double x, double y, double z);
    double observedZ(double z);
    void writeCircle(double centreX, double centreY, double radius);
    char* recordSpace();
    void emit(const char* end);
    void emitNumbersOnly();

    // Line numbers for the observer: lines ended so far, and the line each
    // block buffer starts on.
    long linesEnded_ = 0;
    long currentLine_ = 0;
    long nextLine_ = 0;

    // The part program as read ahead: the unread bytes are input_[inputAt_, inputEnd_).
    char input_[kInputChunkSize] = {};  // bytes past the unread ones are copied with short lines
    std::size_t inputAt_ = 0;
    std::size_t inputEnd_ = 0;
    bool inputEnded_ = false;  // a read brought nothing: the end, or a read error

    // Records composed and not yet handed to the output: outputBuffer_[0, outputUsed_), in
    // output_, or with arcThreads in their batch being composed.
    char output_[kOutputChunkSize];
    char* outputBuffer_ = output_;
    std::size_t outputCapacity_ = kOutputChunkSize;
    std::size_t outputUsed_ = 0;
    bool outputFailed_ = false;  // the output reported an error: nothing more is composed
    std::uint64_t bytesWritten_ = 0;  // counted only for the observer
    // Whether the block's moves get their text: always with an output file,
    // otherwise while the observer asks for it (see BlockObserver).
    bool composeText_ = true;

    PointText pointText_;  // keeps the text of the last point's Z
    // For the observer: the last point's Z, its bits and its number as written.
    std::uint64_t numbersZ_ = 0;
    bool numbersZKnown_ = false;
    double numbersWrittenZ_ = 0;
    ReadBlock read_;  // the block in hand as read
    Record typedRecord_;  // the numbers of the record being composed, only for the observer
    static_assert(kBlockBufferSize <= decltype(BlockReport::wordsTaken)().size());
};

// The words of the block in `buffer` as the conversion reads them (into
// `into`, which keeps its storage from block to block).
void readBlock(const BlockBuffer& buffer, ReadBlock& into);

using words::hasValue;
using words::wordValue;

}  // namespace kvadrix::KVADRIX_EDITION
