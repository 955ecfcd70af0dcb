#include "Page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "Text.h"

namespace kvadrix::plot {

namespace {

constexpr std::string_view kRecordIndent = "      ";
// The finest step of thinning: this share of the path's extent.
constexpr double kThinningShare = 1.0 / 4096;
constexpr std::size_t kLongPath = 1 << 16;  // points

}  // namespace

void PathRecorder::addPoint(double x, double y, double z, std::uint8_t kind) {
    bool first = pointKinds.empty();
    if (first) {
        low_ = high_ = XY{x, y};
    } else {
        extendBy(x, y);
    }
    if (kind == kPointArc && !first && thinnedAway(x, y)) return;
    keepPoint(x, y, z, kind);
}

void PathRecorder::keepPoint(double x, double y, double z, std::uint8_t kind) {
    // A long path gets room at once for as many points as are kept between
    // two thinnings: growing would copy them all, and the room is touched
    // only as it fills.
    if (pointKinds.size() == kLongPath) {
        pointXYZ.reserve(3 * 2 * limits_.points);
        pointKinds.reserve(2 * limits_.points);
    }
    pointXYZ.push_back(x);
    pointXYZ.push_back(y);
    pointXYZ.push_back(z);
    pointKinds.push_back(kind);
    if (pointKinds.size() > std::max(limits_.points, nextThinning_)) {
        thinTo(limits_.points * 3 / 4);
        nextThinning_ = pointKinds.size() * 2;
    }
}

// Doubles the step (from the finest one) and leaves out the stored arc points
// closer than it to the point kept before them, until the points fit or no
// arc point is left to leave out.
bool PathRecorder::thinTo(std::size_t target) {
    XY extent = high_ - low_;
    double finest = std::max(extent[0], extent[1]) * kThinningShare;
    std::size_t first = pointKinds.size();
    while (pointKinds.size() > target) {
        double step = std::max(thinningStep * 2, finest);
        if (!(step > 0) || !std::isfinite(step)) break;
        thinningStep = step;
        stepSquared_ = step * step;
        if (thinOnce() == 0) break;  // what is left are moves and closing points
    }
    return pointKinds.size() < first;
}

// One pass at the step, block by block; returns the arc points kept.
std::size_t PathRecorder::thinOnce() {
    double* xyz = pointXYZ.data();
    std::uint8_t* kinds = pointKinds.data();
    double reach = stepSquared_, lastX = 0, lastY = 0;
    std::size_t kept = 0, arcPoints = 0, i = 0, count = pointKinds.size();
    // The block in hand has no entry in pointEnds yet: it runs to the end.
    for (std::size_t block = 0; block <= pointEnds.size(); ++block) {
        std::size_t end = block < pointEnds.size() ? std::max(i, std::size_t(pointEnds[block])) : count;
        bool thinned = false;
        for (; i < end; ++i) {
            double x = xyz[3 * i], y = xyz[3 * i + 1];
            if (kinds[i] == kPointArc && kept > 0 && (x - lastX) * (x - lastX) + (y - lastY) * (y - lastY) < reach) {
                thinned = true;
                continue;
            }
            xyz[3 * kept] = x;
            xyz[3 * kept + 1] = y;
            xyz[3 * kept + 2] = xyz[3 * i + 2];
            arcPoints += kinds[i] == kPointArc;
            kinds[kept++] = kinds[i];
            lastX = x;
            lastY = y;
        }
        if (thinned) flags[block] |= kBlockThinned;
        if (block < pointEnds.size()) pointEnds[block] = std::int32_t(kept);
    }
    pointXYZ.resize(3 * kept);
    pointKinds.resize(kept);
    return arcPoints;
}

std::size_t PathRecorder::arcPointCount() const {
    return std::size_t(std::count(pointKinds.begin(), pointKinds.end(), kPointArc));
}

void PathRecorder::dropRecordText() {
    recordText.clear();
    std::fill(recordEnds.begin(), recordEnds.end(), 0);
    recordTextFull_ = true;
}

// The records' numbers come typed; their text is kept while the page has
// room for it (the records' indent and line end left out).
void PathRecorder::otherRecord(const Record& record) {
    if (record.kind == Record::Kind::kText) return;  // the header, TOOLNO/ and FINI
    if (!blockOpen_) openBlock();  // the first record of a new block
    ++blockRecords_;
    if (!recordTextFull_) keepRecordText(record.bytes);
    if (record.kind == Record::Kind::kGoto || record.kind == Record::Kind::kFrom) {
        ++pointRecords;
        if (!inArc_) return addPoint(record.point.x, record.point.y, record.point.z, kPointMove);
        // Every GOTO/ of an arc but its last is an approximation point: the
        // one before this is known to be one now.
        bool before = pending_;
        double x = pendingX_, y = pendingY_, z = pendingZ_;
        pending_ = true;
        pendingX_ = record.point.x;
        pendingY_ = record.point.y;
        pendingZ_ = record.point.z;
        if (before) addPoint(x, y, z, kPointArc);
        // From here on, while the block lasts, the arc's points take the short way.
        arcFlowing_ = before && recordTextFull_;
    } else if (record.kind == Record::Kind::kFeed) {
        feed_ = record.feed;
    } else {
        addCircle(record);
    }
}

void PathRecorder::openBlock() {
    flags.push_back(0);
    blockRecords_ = 0;
    blockOpen_ = true;
}

void PathRecorder::addCircle(const Record& surface) {
    circleBlocks.push_back(std::int32_t(lines.size()));
    circles.push_back(float(surface.point.x));
    circles.push_back(float(surface.point.y));
    circles.push_back(float(surface.radius));
    inArc_ = true;
}

void PathRecorder::keepRecordText(std::string_view bytes) {
    std::string_view record = bytes.substr(std::min(bytes.size(), kRecordIndent.size()));
    while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
    if (recordText.size() + record.size() + 1 > limits_.recordBytes) {
        recordTextFull_ = true;
        return;
    }
    if (recordText.empty()) recordText.reserve(limits_.recordBytes);  // touched only as it fills
    recordText.append(record);
    recordText += '\n';
}

void PathRecorder::blockConverted(const BlockReport& block) {
    if (!blockOpen_) {  // a block without records
        flags.push_back(0);
        blockRecords_ = 0;
    }
    blockOpen_ = false;
    if (pending_) addPoint(pendingX_, pendingY_, pendingZ_, kPointClosing);
    pending_ = false;
    inArc_ = false;
    arcFlowing_ = false;
    std::uint8_t& blockFlags = flags.back();
    if (block.moved) blockFlags |= kBlockMoved;
    if (block.arc) blockFlags |= kBlockArc;
    if (block.arcRefused) blockFlags |= kBlockRefused;
    if (block.positioning == kRapidPosition) blockFlags |= kBlockPositioning;
    if (block.skippedArcPoints > 0) {
        blockFlags |= kBlockUncut;
        uncutBlocks.push_back(std::int32_t(lines.size()));
        uncutPoints.push_back(block.skippedArcPoints);
    }
    lines.push_back(std::int32_t(block.line));
    pointEnds.push_back(std::int32_t(pointKinds.size()));
    recordEnds.push_back(std::int32_t(recordText.size()));
    recordCounts.push_back(blockRecords_);
    endZ.push_back(float(block.end.z));
    feeds.push_back(float(feed_));
    blockRecords_ = 0;
}

}  // namespace kvadrix::plot

namespace kvadrix::plot {

extern const char kPageTemplate[];

namespace {

constexpr std::string_view kDataMarker = "/*KVADRIX-DATA*/";

// The page's data goes out in pieces as JSON text; the first failed write is
// remembered. Without a stream it only counts the bytes it would write.
class DataOutput {
public:
    explicit DataOutput(std::FILE* out) : out_(out) {
        if (out_ != nullptr) buffer_.reserve(kBufferSize);
    }
    void put(std::string_view text) {
        bytes_ += text.size();
        if (out_ == nullptr) return;
        if (buffer_.size() + text.size() > kBufferSize) flush();
        if (text.size() >= kBufferSize) {
            write(text);
        } else {
            buffer_.append(text);
        }
    }
    bool finish() {
        flush();
        return std::fflush(out_) == 0 && !failed_ && !std::ferror(out_);
    }
    std::size_t bytes() const { return bytes_; }

    // UTF-8 text as a JSON string that is safe inside a script element.
    void string(std::string_view utf8) {
        put("\"");
        // Most text (the records) needs no escape but its line ends.
        if (plainButLineEnds(utf8)) {
            for (std::size_t end; (end = utf8.find('\n')) != std::string_view::npos; utf8.remove_prefix(end + 1)) {
                put(utf8.substr(0, end));
                put("\\n");
            }
            put(utf8);
            put("\"");
            return;
        }
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            std::size_t plain = i;
            while (plain < utf8.size() && kPlain[static_cast<unsigned char>(utf8[plain])]) ++plain;
            put(utf8.substr(i, plain - i));
            if (plain == utf8.size()) break;
            i = plain;
            auto c = static_cast<unsigned char>(utf8[i]);
            if (c == '"' || c == '\\') {
                put(c == '"' ? "\\\"" : "\\\\");
            } else if (c == '\n') {
                put("\\n");
            } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                put(escape);
            } else if (c == 0xE2 && utf8.substr(i, 3) >= "\xE2\x80\xA8" && utf8.substr(i, 3) <= "\xE2\x80\xA9") {
                put(utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");  // line separators end a line in a script
                i += 2;
            } else {
                put(utf8.substr(i, 1));
            }
        }
        put("\"");
    }

    // Lines, each ended by '\n', as a JSON array of strings.
    void lines(std::string_view text) {
        // Most listings need no escape at all: their lines go in as they are,
        // each line end becoming the quotes and comma between two strings.
        if (!plainButLineEnds(text)) {
            put("[");
            for (bool first = true; !text.empty(); first = false) {
                std::size_t end = text.find('\n');
                if (!first) put(",");
                string(text.substr(0, end));
                text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            }
            put("]");
            return;
        }
        if (text.empty()) return put("[]");
        if (out_ == nullptr) {  // the quotes of each line, the commas, the brackets
            std::size_t ends = 0;
            for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at) ++ends;
            std::size_t lines = ends + (text.back() != '\n');
            bytes_ += text.size() - ends + 2 * lines + (lines - 1) + 2;
            return;
        }
        put("[\"");
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            put(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            put(text.empty() ? "\"]" : "\",\"");
        }
    }

    // Numbers as little-endian bytes in base 64, for a typed array of the page:
    // the bytes as they lie in memory, which the script reads as little-endian.
    template <typename T>
    void array(const std::vector<T>& values) {
        static_assert(std::endian::native == std::endian::little, "the page's typed arrays are little-endian");
        const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
        std::size_t size = values.size() * sizeof(T);
        if (out_ == nullptr) {
            bytes_ += (size + 2) / 3 * 4 + 2;
            return;
        }
        put("\"");
        // Three bytes make four digits, two from each half of their 24 bits;
        // six bytes are read at a time, as the first of eight read at once.
        char text[1 << 16];
        constexpr std::size_t kGroupsAPiece = sizeof text / 4;
        std::size_t whole = size / 3 * 3;
        for (std::size_t piece = 0; piece < whole; piece += 3 * kGroupsAPiece) {
            std::size_t end = std::min(whole, piece + 3 * kGroupsAPiece), i = piece;
            char* out = text;
            auto digits = [&](unsigned group) {
                std::memcpy(out, kDigitPairs[group >> 12].data(), 2);
                std::memcpy(out + 2, kDigitPairs[group & 0xFFF].data(), 2);
                out += 4;
            };
            for (std::uint64_t eight; i + 8 <= end; i += 6) {
                std::memcpy(&eight, bytes + i, 8);
                eight = __builtin_bswap64(eight);  // the first byte on top
                digits(unsigned(eight >> 40));
                digits(unsigned(eight >> 16) & 0xFFFFFF);
            }
            for (; i < end; i += 3) digits(unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2]);
            put({text, std::size_t(out - text)});
        }
        if (whole < size) {
            unsigned group = unsigned(bytes[whole]) << 16;
            if (whole + 1 < size) group |= unsigned(bytes[whole + 1]) << 8;
            char last[4] = {kDigits[group >> 18], kDigits[(group >> 12) & 63],
                            whole + 1 < size ? kDigits[(group >> 6) & 63] : '=', '='};
            put({last, 4});
        }
        put("\"");
    }

    void name(const char* key) {
        put(",\n\"");
        put(key);
        put("\": ");
    }
    template <typename T>
    void field(const char* key, const std::vector<T>& values) {
        name(key);
        array(values);
    }
    void number(const char* key, double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", std::isfinite(value) ? value : 0.0);
        name(key);
        put(text);
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    void write(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed_ = true;
    }
    void flush() {
        write(buffer_);
        buffer_.clear();
    }

    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The two digits of every 12 bits.
    static constexpr std::array<std::array<char, 2>, 4096> kDigitPairs = [] {
        std::array<std::array<char, 2>, 4096> pairs{};
        for (unsigned bits = 0; bits < 4096; ++bits) pairs[bits] = {kDigits[bits >> 6], kDigits[bits & 63]};
        return pairs;
    }();

    // The bytes that go into a JSON string as they are.
    static constexpr std::array<bool, 256> kPlain = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 256; ++c) plain[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c != 0xE2;
        return plain;
    }();

    // Whether every byte but LF goes into a JSON string as it is. A page's
    // listing runs to megabytes: it is looked at sixteen bytes at a time.
    static bool plainButLineEnds(std::string_view text) {
        using Bytes = unsigned char __attribute__((vector_size(16)));
        std::size_t at = 0;
        for (Bytes b; at + sizeof b <= text.size(); at += sizeof b) {
            std::memcpy(&b, text.data() + at, sizeof b);
            auto escaped = ((b < 0x20) & (b != '\n')) | (b == '"') | (b == '\\') | (b == '<') | (b == '>') | (b == '&') |
                           (b == 0xE2);
            std::uint64_t halves[2];
            std::memcpy(halves, &escaped, sizeof halves);
            if ((halves[0] | halves[1]) != 0) return false;
        }
        return std::all_of(text.begin() + long(at), text.end(),
                           [](char c) { return c == '\n' || kPlain[static_cast<unsigned char>(c)]; });
    }

    std::FILE* out_;
    std::string buffer_;  // written in pieces of kBufferSize
    bool failed_ = false;
    std::size_t bytes_ = 0;
};

void writeProgram(DataOutput& output, const PageProgram& program) {
    const PathRecorder& path = program.path;
    output.put("{\n\"listing\": ");
    output.lines(program.listing);
    output.name("records");
    output.string(path.recordText);  // FEDRAT/, FROM/, GOTO/ and SURFACE/ records: ASCII as the core writes them
    output.number("pointRecords", double(path.pointRecords));
    output.number("step", path.thinningStep);
    output.field("lines", path.lines);
    output.field("pointEnds", path.pointEnds);
    output.field("recordEnds", path.recordEnds);
    output.field("recordCounts", path.recordCounts);
    output.field("flags", path.flags);
    output.field("endZ", path.endZ);
    output.field("feeds", path.feeds);
    output.field("points", path.pointXYZ);
    output.field("kinds", path.pointKinds);
    output.field("circleBlocks", path.circleBlocks);
    output.field("circles", path.circles);
    output.field("uncutBlocks", path.uncutBlocks);
    output.field("uncutPoints", path.uncutPoints);
    output.name("findings");
    output.put("[");
    for (std::size_t i = 0; i < program.findings.size(); ++i) {
        const Finding& finding = program.findings[i];
        output.put(i == 0 ? "\n[" : ",\n[");
        output.put(std::to_string(finding.line) + ", ");
        output.string(readableText(finding.code));
        output.put(", ");
        output.string(readableText(finding.text));
        output.put(", ");
        output.string(finding.severity);
        output.put("]");
    }
    output.put("]\n}");
}

// Named numbers as a JSON object: the meaning of each block's flag bits and
// each point's kind, so the page reads them as this program writes them.
void writeValues(DataOutput& output, const char* key, std::initializer_list<std::pair<const char*, int>> values) {
    output.name(key);
    const char* separator = "{";
    for (const auto& [name, value] : values) {
        output.put(separator);
        output.put("\"");
        output.put(name);
        output.put("\": ");
        output.put(std::to_string(value));
        separator = ", ";
    }
    output.put("}");
}

void numbers(DataOutput& output, const char* key, std::initializer_list<double> values) {
    output.name(key);
    const char* separator = "[";
    for (double value : values) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", std::isfinite(value) ? value : 0.0);
        output.put(separator);
        output.put(text);
        separator = ", ";
    }
    output.put("]");
}

// The original's times on the machine, and the stock as its tool cut it.
void writeMachine(DataOutput& output, const PageContent& content) {
    const MachineRecorder* machine = content.machine;
    output.name("machineTime");
    if (machine == nullptr || content.profileName.empty()) {
        output.put("null");
    } else {
        output.put("{\n\"profile\": ");
        output.string(readableText(content.profileName));
        output.field("times", machine->times);
        output.field("gaps", machine->gaps);
        output.name("gapTexts");
        const char* separator = "[";
        for (const std::string& text : machine->gapTexts) {
            output.put(separator);
            output.string(text);
            separator = ", ";
        }
        output.put(machine->gapTexts.empty() ? "[]}" : "]}");
    }
    output.name("stock");
    if (machine == nullptr || !machine->field) return output.put("null");
    const machine::Box& box = *machine->stock;
    const machine::HeightField& field = *machine->field;
    const StockTool& tool = *machine->tool;
    output.put("{\n\"toolName\": ");
    output.string(readableText(tool.name));
    output.name("toolShape");
    output.string(tool.shape);
    output.number("toolDiameter", 2 * tool.cutter.radius);
    output.number("cornerRadius", tool.cutter.cornerRadius);
    numbers(output, "min", {box.min[0], box.min[1], box.min[2]});
    numbers(output, "max", {box.max[0], box.max[1], box.max[2]});
    output.number("step", field.step());
    output.number("columns", double(field.columns()));
    output.number("rows", double(field.rows()));
    output.number("removed", field.removedVolume());
    output.field("heights", machine->heights);
    output.put("}");
}

void writeData(DataOutput& output, const PageContent& content) {
    const PageHeading& heading = content.heading;
    output.put("{\n\"name\": ");
    output.string(readableText(heading.name));
    output.number("machine", heading.machine);
    output.name("legacy");
    output.put(heading.legacy ? "true" : "false");
    output.name("thinnedToFit");
    output.put(content.thinnedToFit ? "true" : "false");
    output.number("dataLimit", double(kPageDataLimit));
    writeValues(output, "blockBits", {{"moved", PathRecorder::kBlockMoved}, {"arc", PathRecorder::kBlockArc},
                                      {"refused", PathRecorder::kBlockRefused},
                                      {"positioning", PathRecorder::kBlockPositioning},
                                      {"thinned", PathRecorder::kBlockThinned}, {"uncut", PathRecorder::kBlockUncut}});
    writeValues(output, "pointKinds", {{"move", PathRecorder::kPointMove}, {"arc", PathRecorder::kPointArc},
                                       {"closing", PathRecorder::kPointClosing}});
    output.name("original");
    writeProgram(output, content.original);
    output.name("mended");
    if (content.haveMended) writeProgram(output, content.mended); else output.put("null");
    output.name("mendedName");
    output.string(readableText(content.mendedName));
    writeMachine(output, content);
    output.name("changes");
    output.put("[");
    for (std::size_t i = 0; i < content.changes.size(); ++i) {
        const Change& change = content.changes[i];
        output.put((i == 0 ? "\n[" : ",\n[") + std::to_string(change.line) + ", " + std::to_string(change.mendedFirst) +
                   ", " + std::to_string(change.mendedCount) + ", [");
        for (std::size_t k = 0; k < change.notes.size(); ++k) {
            if (k > 0) output.put(", ");
            output.string(readableText(change.notes[k]));
        }
        output.put("]]");
    }
    output.put("]\n}");
}

}  // namespace

std::size_t pageDataBytes(const PageContent& content) {
    DataOutput counter(nullptr);
    writeData(counter, content);
    return counter.bytes();
}

bool fitPage(PageContent& content, std::size_t limit) {
    std::size_t bytes = pageDataBytes(content);
    if (bytes <= limit) return true;
    content.thinnedToFit = true;
    content.original.path.dropRecordText();
    content.mended.path.dropRecordText();
    // A kept point costs its three coordinates and its kind, in base 64.
    constexpr std::size_t kPointBytes = (3 * sizeof(double) + 1) * 4 / 3;
    for (bytes = pageDataBytes(content); bytes > limit; bytes = pageDataBytes(content)) {
        std::size_t excess = (bytes - limit) / kPointBytes + 1;
        std::size_t total = content.original.path.pointKinds.size() + content.mended.path.pointKinds.size();
        bool thinned = false;
        for (PathRecorder* path : {&content.original.path, &content.mended.path}) {
            std::size_t points = path->pointKinds.size(), share = (excess * points + total - 1) / std::max<std::size_t>(total, 1);
            thinned |= path->thinTo(points - std::min(points, share));
        }
        if (!thinned) return false;
    }
    return true;
}

std::string_view pageData(std::string_view page) {
    std::size_t begin = page.find(kDataBegin);
    if (begin == std::string_view::npos) return {};
    begin += kDataBegin.size();
    std::size_t end = page.find(kDataEnd, begin);
    return end == std::string_view::npos ? std::string_view() : page.substr(begin, end - begin);
}

bool writePage(std::FILE* out, const PageContent& content) {
    std::string_view page = kPageTemplate;
    std::size_t marker = page.find(kDataMarker);
    DataOutput output(out);
    output.put(page.substr(0, marker));
    writeData(output, content);
    output.put(page.substr(marker + kDataMarker.size()));
    return output.finish();
}

}  // namespace kvadrix::plot
