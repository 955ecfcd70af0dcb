#include "Page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Text.h"

namespace kvadrix::plot {

namespace {

constexpr std::string_view kRecordIndent = "      ";
// The finest step of thinning: this share of the path's extent.
constexpr double kThinningShare = 1.0 / 4096;

// The numbers after the keyword's slash, separated by commas.
std::size_t readNumbers(std::string_view values, double* numbers, std::size_t capacity) {
    std::size_t count = 0;
    const char* at = values.data();
    const char* end = values.data() + values.size();
    while (at < end && count < capacity) {
        auto result = std::from_chars(at, end, numbers[count]);
        if (result.ec != std::errc()) break;
        ++count;
        at = result.ptr;
        if (at < end && *at == ',') ++at; else break;
    }
    return count;
}

}  // namespace

void PathRecorder::addPoint(double x, double y, std::uint8_t kind) {
    if (pointKinds.empty()) {
        minX_ = maxX_ = x;
        minY_ = maxY_ = y;
    } else {
        minX_ = std::min(minX_, x);
        maxX_ = std::max(maxX_, x);
        minY_ = std::min(minY_, y);
        maxY_ = std::max(maxY_, y);
    }
    if (kind == kPointArc && thinningStep > 0 && !pointKinds.empty()) {
        double dx = x - pointXY[pointXY.size() - 2], dy = y - pointXY.back();
        if (std::hypot(dx, dy) < thinningStep) {
            flags.back() |= kBlockThinned;
            return;
        }
    }
    pointXY.push_back(x);
    pointXY.push_back(y);
    pointKinds.push_back(kind);
    if (pointKinds.size() > std::max(limits_.points, nextThinning_)) thin();
}

// Doubles the step (from the finest one) and leaves out the stored arc points
// closer than it to the point kept before them, until the points fit or no
// arc point is left to leave out.
void PathRecorder::thin() {
    double finest = std::max(maxX_ - minX_, maxY_ - minY_) * kThinningShare;
    std::size_t target = limits_.points * 3 / 4;
    while (pointKinds.size() > target) {
        thinningStep = std::max(thinningStep * 2, finest);
        if (!(thinningStep > 0) || !std::isfinite(thinningStep)) break;
        std::size_t kept = 0, block = 0, before = pointKinds.size(), arcPoints = 0;
        // The block in hand has no entry in pointEnds yet: it runs to the end.
        for (std::size_t i = 0; i < before; ++i) {
            while (block < pointEnds.size() && std::size_t(pointEnds[block]) <= i) pointEnds[block++] = std::int32_t(kept);
            bool drop = pointKinds[i] == kPointArc && kept > 0 &&
                        std::hypot(pointXY[2 * i] - pointXY[2 * kept - 2], pointXY[2 * i + 1] - pointXY[2 * kept - 1]) <
                            thinningStep;
            if (drop) {
                flags[block] |= kBlockThinned;
                continue;
            }
            pointXY[2 * kept] = pointXY[2 * i];
            pointXY[2 * kept + 1] = pointXY[2 * i + 1];
            arcPoints += pointKinds[i] == kPointArc;
            pointKinds[kept++] = pointKinds[i];
        }
        for (; block < pointEnds.size(); ++block) pointEnds[block] = std::int32_t(kept);
        pointXY.resize(2 * kept);
        pointKinds.resize(kept);
        if (arcPoints == 0) break;  // what is left are moves and closing points
    }
    nextThinning_ = pointKinds.size() * 2;
}

void PathRecorder::recordWritten(std::string_view bytes) {
    if (!bytes.starts_with(kRecordIndent)) return;  // the header and the tool name's parts
    std::string_view record = bytes.substr(kRecordIndent.size());
    while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
    std::size_t slash = record.find('/');
    if (slash == std::string_view::npos) return;  // FINI
    std::string_view keyword = record.substr(0, slash);
    if (keyword == "TOOLNO") return;
    if (flags.size() == lines.size()) {  // the first record of a new block
        flags.push_back(0);
        blockRecords_ = 0;
    }
    ++blockRecords_;
    if (!recordTextFull_) {
        if (recordText.size() + record.size() + 1 > limits_.recordBytes) {
            recordTextFull_ = true;
        } else {
            recordText.append(record);
            recordText += '\n';
        }
    }
    double numbers[7];
    std::size_t count = readNumbers(record.substr(slash + 1), numbers, 7);
    if (keyword == "FEDRAT" && count == 1) {
        feed_ = numbers[0];
    } else if (keyword == "SURFACE" && count == 7) {
        circleBlocks.push_back(std::int32_t(lines.size()));
        circles.insert(circles.end(), {float(numbers[0]), float(numbers[1]), float(numbers[6])});
        inArc_ = true;
    } else if ((keyword == "GOTO" || keyword == "FROM") && count == 3) {
        ++pointRecords;
        if (!inArc_) {
            addPoint(numbers[0], numbers[1], kPointMove);
            return;
        }
        // Every GOTO/ of an arc but its last is an approximation point.
        if (pending_) addPoint(pendingX_, pendingY_, kPointArc);
        pending_ = true;
        pendingX_ = numbers[0];
        pendingY_ = numbers[1];
    }
}

void PathRecorder::blockConverted(const BlockReport& block) {
    if (flags.size() == lines.size()) {  // a block without records
        flags.push_back(0);
        blockRecords_ = 0;
    }
    if (pending_) addPoint(pendingX_, pendingY_, kPointClosing);
    pending_ = false;
    inArc_ = false;
    std::uint8_t& blockFlags = flags.back();
    if (block.moved) blockFlags |= kBlockMoved;
    if (block.arc) blockFlags |= kBlockArc;
    if (block.arcRefused) blockFlags |= kBlockRefused;
    if (block.positioning == 2) blockFlags |= kBlockPositioning;
    lines.push_back(std::int32_t(block.line));
    pointEnds.push_back(std::int32_t(pointKinds.size()));
    recordEnds.push_back(std::int32_t(recordText.size()));
    recordCounts.push_back(blockRecords_);
    endZ.push_back(float(block.end.z));
    feeds.push_back(float(feed_));
    programText.append(block.text);
    blockRecords_ = 0;
}

}  // namespace kvadrix::plot

namespace kvadrix::plot {

extern const char kPageTemplate[];

namespace {

constexpr std::string_view kDataMarker = "/*KVADRIX-DATA*/";

// The page goes out in pieces; the first failed write is remembered.
class PageOutput {
public:
    explicit PageOutput(std::FILE* out) : out_(out) {}
    void put(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed_ = true;
    }
    bool finish() { return std::fflush(out_) == 0 && !failed_ && !std::ferror(out_); }

    // UTF-8 text as a JSON string that is safe inside a script element.
    void string(std::string_view utf8) {
        std::string text = "\"";
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            auto c = static_cast<unsigned char>(utf8[i]);
            if (c == '"' || c == '\\') {
                text += '\\';
                text += char(c);
            } else if (c == '\n') {
                text += "\\n";
            } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                text += escape;
            } else if (c == 0xE2 && utf8.substr(i, 3) >= "\xE2\x80\xA8" && utf8.substr(i, 3) <= "\xE2\x80\xA9") {
                text += utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";  // line separators end a line in a script
                i += 2;
            } else {
                text += char(c);
            }
            if (text.size() > 60000) {
                put(text);
                text.clear();
            }
        }
        put(text + "\"");
    }

    // Numbers as little-endian bytes in base 64, for a typed array of the page.
    template <typename T>
    void array(const std::vector<T>& values) {
        static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());  // x86 and ARM: little-endian
        std::size_t size = values.size() * sizeof(T);
        std::string text = "\"";
        for (std::size_t i = 0; i < size; i += 3) {
            unsigned group = unsigned(bytes[i]) << 16;
            if (i + 1 < size) group |= unsigned(bytes[i + 1]) << 8;
            if (i + 2 < size) group |= bytes[i + 2];
            text += kDigits[group >> 18];
            text += kDigits[(group >> 12) & 63];
            text += i + 1 < size ? kDigits[(group >> 6) & 63] : '=';
            text += i + 2 < size ? kDigits[group & 63] : '=';
            if (text.size() > 60000) {
                put(text);
                text.clear();
            }
        }
        put(text + "\"");
    }

    template <typename T>
    void field(const char* name, const std::vector<T>& values) {
        put(",\n");
        put(name);
        put(": ");
        array(values);
    }

private:
    std::FILE* out_;
    bool failed_ = false;
};

}  // namespace

bool writePage(std::FILE* out, const PathRecorder& path, const std::vector<Finding>& findings,
               const PageHeading& heading) {
    std::string_view page = kPageTemplate;
    std::size_t marker = page.find(kDataMarker);
    PageOutput output(out);
    output.put(page.substr(0, marker));
    output.put("const KVADRIX_DATA = {\nname: ");
    output.string(readableText(heading.name));
    output.put(",\nmachine: " + std::to_string(heading.machine) + ",\nlegacy: " + (heading.legacy ? "true" : "false"));
    output.put(",\nprogram: ");
    output.string(readableText(path.programText, "\n\t"));
    output.put(",\nrecords: ");
    output.string(readableText(path.recordText, "\n"));
    char figures[96];
    std::snprintf(figures, sizeof figures, ",\npointRecords: %zu,\nstep: %.17g", path.pointRecords, path.thinningStep);
    output.put(figures);
    output.field("lines", path.lines);
    output.field("pointEnds", path.pointEnds);
    output.field("recordEnds", path.recordEnds);
    output.field("recordCounts", path.recordCounts);
    output.field("flags", path.flags);
    output.field("endZ", path.endZ);
    output.field("feeds", path.feeds);
    output.field("points", path.pointXY);
    output.field("kinds", path.pointKinds);
    output.field("circleBlocks", path.circleBlocks);
    output.field("circles", path.circles);
    output.put(",\nfindings: [");
    for (std::size_t i = 0; i < findings.size(); ++i) {
        output.put(i == 0 ? "\n[" : ",\n[");
        output.put(std::to_string(findings[i].line) + ", ");
        output.string(readableText(findings[i].code));
        output.put(", ");
        output.string(readableText(findings[i].text));
        output.put("]");
    }
    output.put("]\n};");
    output.put(page.substr(marker + kDataMarker.size()));
    return output.finish();
}

}  // namespace kvadrix::plot
