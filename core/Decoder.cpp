// The conversion loop: one block per line, with one line of look-ahead that
// only tells whether the block in hand is the last.
#include <cstring>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

// Reads one line of at most 98 characters, its line end included. A carriage
// return right before a line feed is dropped first, so CR LF counts as one
// character. Returns false when not a single character could be read.
// `line` gets the number of the part program's line the buffer starts on.
bool Decoder::readLine(char* buffer, long& line) {
    line = linesEnded_ + 1;
    int length = 0;
    while (length < kBlockTextLimit) {
        int c = getc_unlocked(inputFile);
        if (c == EOF) break;
        if (c == '\r') {
            int next = getc_unlocked(inputFile);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                ungetc(next, inputFile);
            }
        }
        buffer[length++] = char(c);
        if (c == '\n') {
            ++linesEnded_;
            break;
        }
    }
    buffer[length] = '\0';
    return length > 0;
}

// The per-block fields, all back to 0 between blocks, in the order they are declared.
void Decoder::clearBlockState() { thisBlock = BlockFields{}; }

void Decoder::run() {
    writeText("3 3##\r\n");
    writeText("      TOOLNO/");
    writeText(toolName);
    writeText("\r\n");

    // The first move starts from the origin.
    prevX = curX;
    prevY = curY;
    prevZ = curZ;

    currentBlock = readLine(currentBuffer, currentLine_) ? currentBuffer : nullptr;
    if (currentBlock != nullptr) std::strcpy(blockEcho, currentBuffer);
    nextBlock = readLine(nextBuffer, nextLine_) ? nextBuffer : nullptr;

    // A failed output ends the conversion early; the dialogue reports it.
    while (currentBlock != nullptr && !ferror_unlocked(outputFile)) {
        interpretBlock(currentBuffer, nextBlock);
        if (observer == nullptr) {
            dispatchMotion();
        } else {
            observeBlock();
        }
        if (nextBlock != nullptr) {
            std::strcpy(currentBuffer, nextBuffer);
            std::strcpy(blockEcho, currentBuffer);
            currentLine_ = nextLine_;
            clearBlockState();
        } else {
            currentBlock = nullptr;
        }
        nextBlock = readLine(nextBuffer, nextLine_) ? nextBuffer : nullptr;
    }

    writeText("      FINI");
}

// dispatchMotion, with what the block did told to the observer.
void Decoder::observeBlock() {
    BlockReport report;
    report.line = currentLine_;
    report.text = blockEcho;
    report.outputBegin = bytesWritten_;
    report.start = {prevX, prevY, prevZ};
    report.motionMode = motionMode;
    report.positioning = thisBlock.positioning;
    report.wordsTaken = wordsTaken_;
    report.moved = !passedOver();
    report.arc = report.moved && motionMode != kLinear;
    if (report.arc) {
        ArcQuantities circle = machineNumber == kMachineIncremental ? incrementalArc() : absoluteArc();
        report.centreX = circle.centreX;
        report.centreY = circle.centreY;
        report.radius = circle.radius;
    }
    report.end = {curX, curY, curZ};
    observer->blockStarting(report);
    int refusedBefore = refusedArcs;
    dispatchMotion();
    report.arcRefused = refusedArcs != refusedBefore;
    report.outputEnd = bytesWritten_;
    observer->blockConverted(report);
}

}  // namespace kvadrix::KVADRIX_EDITION
