// The conversion loop: one block per line, with one line of look-ahead that
// only tells whether the block in hand is the last.
#include <algorithm>
#include <cstring>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

// Keeps the unread bytes and reads more after them, until the input ends.
void Decoder::fillInput() {
    std::size_t unread = inputEnd_ - inputAt_;
    std::memmove(input_, input_ + inputAt_, unread);
    inputAt_ = 0;
    inputEnd_ = unread;
    std::size_t read = 0;
    if (inputFile != nullptr) {
        read = std::fread(input_ + unread, 1, kInputChunkSize - unread, inputFile);
    } else {
        read = std::min(inputText.size(), kInputChunkSize - unread);
        std::memcpy(input_ + unread, inputText.data(), read);
        inputText.remove_prefix(read);
    }
    inputEnd_ += read;
    inputEnded_ = read == 0;
}

// Reads one line of at most 98 characters, its line end included. A carriage
// return right before a line feed is dropped first, so CR LF counts as one
// character; any other carriage return is a character of the line. Returns
// the count of characters, 0 when not a single one could be read. `line`
// gets the number of the part program's line the buffer starts on.
int Decoder::readLine(BlockBuffer& block, long& line) {
    char* buffer = block.bytes;
    constexpr std::size_t kShortLine = 64;
    static_assert(kShortLine <= kBlockBufferSize);
    line = linesEnded_ + 1;
    // A whole block, and a CR before its LF, is in hand unless the input ends first.
    constexpr std::size_t kWindow = kBlockTextLimit + 1;
    if (inputEnd_ - inputAt_ < kWindow && !inputEnded_) fillInput();
    const char* text = input_ + inputAt_;
    std::size_t available = inputEnd_ - inputAt_;
    std::size_t window = available < kWindow ? available : kWindow;
    std::size_t length = available < kBlockTextLimit ? available : kBlockTextLimit;
    std::size_t consumed = length;
    bool lineEnded = false;
    if (const void* found = std::memchr(text, '\n', window)) {
        std::size_t lineEnd = std::size_t(static_cast<const char*>(found) - text);
        std::size_t crlf = lineEnd > 0 && text[lineEnd - 1] == '\r' ? 1 : 0;
        if (lineEnd - crlf < kBlockTextLimit) {  // the line fits, its line end included
            length = lineEnd - crlf + 1;
            consumed = lineEnd + 1;
            lineEnded = true;
        }
    }
    // Most lines are copied in one piece of fixed size, bytes past the line
    // included: a copy of the measured length costs more than these bytes.
    if (length < kShortLine && inputAt_ + kShortLine <= kInputChunkSize) {
        std::memcpy(buffer, text, kShortLine);
    } else {
        std::memcpy(buffer, text, length);
    }
    if (lineEnded) {
        buffer[length - 1] = '\n';  // in place of the CR of a CR LF
        ++linesEnded_;
    }
    buffer[length] = '\0';
    inputAt_ += consumed;
    return int(length);
}

// The per-block fields, all back to 0 between blocks, in the order they are declared.
void Decoder::clearBlockState() { thisBlock = BlockFields{}; }

void Decoder::run() {
    if (arcThreads != nullptr) {
        outputBuffer_ = arcThreads->batch();
        outputCapacity_ = ArcThreads::kBatchSize;
    }
    writeText("3 3##\r\n");
    writeToolRecord();

    // The first move starts from the origin.
    prevX = curX;
    prevY = curY;
    prevZ = curZ;

    int currentLength = readLine(blockBuffers[0], currentLine_);
    currentBlock = currentLength > 0 ? &blockBuffers[0] : nullptr;
    std::memcpy(blockEcho, blockBuffers[0].bytes, std::size_t(currentLength) + 1);
    echoLength = currentLength;
    int nextLength = readLine(blockBuffers[1], nextLine_);
    nextBlock = nextLength > 0 ? &blockBuffers[1] : nullptr;
    arcPointsLeft = arcPointsAtStart;

    // A failed output ends the conversion early; the dialogue reports it.
    while (currentBlock != nullptr && !outputFailed_) {
        interpretBlock(*currentBlock);
        arcPointsLeft += arcPointsPerBlock;
        if (observer == nullptr) {
            dispatchMotion();
        } else {
            observeBlock();
        }
        if (nextBlock == nullptr) break;  // that was the last block
        // The look-ahead becomes the block in hand; its buffer takes the next line.
        BlockBuffer* freed = currentBlock;
        currentBlock = nextBlock;
        currentLength = nextLength;
        std::memcpy(blockEcho, currentBlock->bytes, std::size_t(currentLength) + 1);
        echoLength = currentLength;
        currentLine_ = nextLine_;
        clearBlockState();
        nextLength = readLine(*freed, nextLine_);
        nextBlock = nextLength > 0 ? freed : nullptr;
    }
    currentBlock = nullptr;

    writeText("      FINI");
    flushOutput();
}

// dispatchMotion, with what the block did told to the observer.
void Decoder::observeBlock() {
    BlockReport report;
    report.line = currentLine_;
    report.text = blockEcho;
    report.bytes = std::string_view(blockEcho, std::size_t(echoLength));
    report.outputBegin = bytesWritten_;
    report.start = {prevX, prevY, prevZ};
    report.read = &read_;
    report.motionMode = MotionMode(motionMode);
    report.motionSet = read_.anyG(GEffect::kMotionMode) ? MotionSet::kSet : MotionSet::kKept;
    bool ownI = read_.i().present(), ownJ = read_.j().present();
    report.centreSet = ownI && ownJ ? CentreSet::kBoth : ownI ? CentreSet::kOnlyI : ownJ ? CentreSet::kOnlyJ : CentreSet::kCarried;
    report.positioning = Positioning(thisBlock.positioning);
    for (const LetterWord& word : read_.letters)
        if (word.present()) report.wordsTaken.set(word.span.letter);
    for (const GWord* g = read_.gBegin(); g != read_.gEnd(); ++g) report.wordsTaken.set(g->span.letter);
    report.moved = !passedOver();
    report.originSkipped = passedOverAtOrigin() && !movesNothing();
    report.arc = report.moved && motionMode != kLinear;
    if (report.arc) {
        ArcQuantities circle = machineNumber == kMachineIncremental ? incrementalArc() : absoluteArc();
        report.centreX = circle.centreX;
        report.centreY = circle.centreY;
        report.radius = circle.radius;
        report.centreI = centreI;
        report.centreJ = centreJ;
    }
    report.end = {curX, curY, curZ};
    observer->blockStarting(report);
    composeText_ = outputFile != nullptr || outputSink != nullptr || observer->wantsRecordText();
    int refusedBefore = refusedArcs;
    skippedArcPoints = 0;
    arcPointsSpent = false;
    dispatchMotion();
    report.arcRefused = refusedArcs != refusedBefore;
    report.skippedArcPoints = report.arc ? skippedArcPoints : 0;
    report.arcPointsSpent = report.arc && arcPointsSpent;
    report.outputEnd = bytesWritten_;
    observer->blockConverted(report);
}

}  // namespace kvadrix::KVADRIX_EDITION
