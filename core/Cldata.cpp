// CLDATA records. Every record but FINI ends in carriage return and line
// feed, written here byte for byte; each record is composed in a local
// buffer and leaves in one write.
#include <cstring>
#include <string_view>

#include "Decoder.h"
#include "Number.h"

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

// Every byte of the output leaves here; an observer sees it go.
void Decoder::emit(const char* bytes, std::size_t size) {
    std::fwrite(bytes, 1, size, outputFile);
    if (observer != nullptr) {
        observer->recordWritten({bytes, size});
        bytesWritten_ += size;
    }
}

void Decoder::writeText(std::string_view text) { emit(text.data(), text.size()); }

void Decoder::writeFeed() {
    char record[kRecordCapacity];
    char* out = append(record, "      FEDRAT/");
    out = writeFixed(out, thisBlock.feed, 1);
    out = append(out, kLineEnd);
    emit(record, out - record);
}

void Decoder::writePoint(std::string_view keyword, double x, double y, double z) {
    char record[kRecordCapacity];
    char* out = append(record, keyword);
    out = writeFixed(out, x, 3);
    *out++ = ',';
    out = writeFixed(out, y, 3);
    *out++ = ',';
    out = writeFixed(out, z, 3);
    out = append(out, kLineEnd);
    emit(record, out - record);
}

// The circle's axis is -Z for clockwise travel (G2), +Z otherwise.
void Decoder::writeCircle(double centreX, double centreY, double radius) {
    char record[kRecordCapacity];
    char* out = append(record, "      SURFACE/");
    out = writeFixed(out, centreX, 3);
    *out++ = ',';
    out = writeFixed(out, centreY, 3);
    *out++ = ',';
    out = writeFixed(out, curZ, 3);
    out = append(out, motionMode == kClockwise ? ",0.00,0.00,-1.00," : ",0.00,0.00,1.00,");
    out = writeFixed(out, radius, 3);
    out = append(out, kLineEnd);
    emit(record, out - record);
}

}  // namespace kvadrix::KVADRIX_EDITION
