// CLDATA records. Every record but FINI ends in carriage return and line
// feed, written here byte for byte; each record is composed straight into
// the conversion's output buffer, which goes to the output file in blocks.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Decoder.h"
#include "Number.h"
#include "Platform.h"

namespace kvadrix::KVADRIX_EDITION {

namespace {

constexpr char kLineEnd[] = "\r\n";

// Room for a keyword, four numbers, the axis text and the separators.
constexpr int kRecordCapacity = 64 + 4 * kMaxFixedLength;

// The keywords and separators are literals: their lengths are known when compiled.
char* append(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

// Records are composed in place at the end of the output buffer, which is
// handed on whenever the next record might not fit.
char* Decoder::recordSpace() {
    if (outputCapacity_ - outputUsed_ < std::size_t(kRecordCapacity)) handOn();
    return outputBuffer_ + outputUsed_;
}

void Decoder::handOn() {
    if (arcThreads == nullptr) return flushOutput();
    outputBuffer_ = arcThreads->handOver(outputUsed_);
    outputUsed_ = 0;
    outputFailed_ = arcThreads->failed();
}

// The buffer goes out to the sink, or to the stream in pieces no larger than
// its own buffer (platform::writePieceLimit). With threads, everything handed
// to them is written when this returns.
void Decoder::flushOutput() {
    if (arcThreads != nullptr) {
        arcThreads->finish(outputUsed_);
        outputUsed_ = 0;
        outputFailed_ = arcThreads->failed();
        return;
    }
    if (outputSink != nullptr) {
        outputFailed_ = outputUsed_ > 0 && !outputSink->write(output_, outputUsed_);
        outputUsed_ = 0;
        return;
    }
    if (outputFile == nullptr) {  // no output: the observer has had every record
        outputUsed_ = 0;
        return;
    }
    for (std::size_t at = 0; at < outputUsed_ && !std::ferror(outputFile);) {
        std::size_t size = std::min(platform::writePieceLimit(outputFile), outputUsed_ - at);
        std::fwrite(output_ + at, 1, size, outputFile);
        at += size;
    }
    outputUsed_ = 0;
    outputFailed_ = std::ferror(outputFile) != 0;
}

// Every byte of the output is committed here, the record that recordSpace
// gave room for ending at `end`; an observer sees it go.
void Decoder::emit(const char* end) {
    const char* record = outputBuffer_ + outputUsed_;
    std::size_t size = std::size_t(end - record);
    outputUsed_ += size;
    if (observer != nullptr) {
        typedRecord_.bytes = {record, size};
        observer->typedRecordWritten(typedRecord_);
        typedRecord_.kind = Record::Kind::kText;  // the next record is text unless its writer says
        bytesWritten_ += size;
    }
}

// A move's record without its text, for an observer that wants only the
// numbers: nothing is composed, and no byte counts as written.
void Decoder::emitNumbersOnly() {
    typedRecord_.bytes = {};
    observer->typedRecordWritten(typedRecord_);
    typedRecord_.kind = Record::Kind::kText;
}

void Decoder::writeText(std::string_view text) { emit(append(recordSpace(), text)); }

// TOOLNO/ and the tool's name, as one record.
void Decoder::writeToolRecord() {
    char* out = append(recordSpace(), "      TOOLNO/");
    out = append(out, toolName);
    emit(append(out, kLineEnd));
}

void Decoder::writeFeed() {
    if (observer != nullptr) {
        typedRecord_.kind = Record::Kind::kFeed;
        typedRecord_.feed = writtenValue(thisBlock.feed, 1);
        if (!composeText_) return emitNumbersOnly();
    }
    char* out = append(recordSpace(), "      FEDRAT/");
    out = writeFixed(out, thisBlock.feed, 1);
    emit(append(out, kLineEnd));
}

// A point's record; an observer that wants no text gets its numbers alone.
void Decoder::writePoint(PointKeyword keyword, double x, double y, double z) {
    if (observer != nullptr) {
        typedRecord_.kind = keyword == kFrom ? Record::Kind::kFrom : Record::Kind::kGoto;
        typedRecord_.point = {writtenValue(x, 3), writtenValue(y, 3), observedZ(z)};
        if (!composeText_) return emitNumbersOnly();
    }
    emit(pointText_.write(recordSpace(), keyword, x, y, z));
}

// Every point of an arc has the same Z: its number is found once.
double Decoder::observedZ(double z) {
    if (std::bit_cast<std::uint64_t>(z) != numbersZ_ || !numbersZKnown_) {
        numbersZ_ = std::bit_cast<std::uint64_t>(z);
        numbersWrittenZ_ = writtenValue(z, 3);
        numbersZKnown_ = true;
    }
    return numbersWrittenZ_;
}

// The circle's axis is -Z for clockwise travel (G2), +Z otherwise.
void Decoder::writeCircle(double centreX, double centreY, double radius) {
    if (observer != nullptr) {
        typedRecord_.kind = Record::Kind::kSurface;
        typedRecord_.point = {writtenValue(centreX, 3), writtenValue(centreY, 3), writtenValue(curZ, 3)};
        typedRecord_.radius = writtenValue(radius, 3);
        typedRecord_.clockwise = motionMode == kClockwise;
        if (!composeText_) return emitNumbersOnly();
    }
    char* out = append(recordSpace(), "      SURFACE/");
    out = writeFixed(out, centreX, 3);
    *out++ = ',';
    out = writeFixed(out, centreY, 3);
    *out++ = ',';
    out = writeFixed(out, curZ, 3);
    out = append(out, motionMode == kClockwise ? ",0.00,0.00,-1.00," : ",0.00,0.00,1.00,");
    out = writeFixed(out, radius, 3);
    emit(append(out, kLineEnd));
}

}  // namespace kvadrix::KVADRIX_EDITION
