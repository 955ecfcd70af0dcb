/*
 * Checks CLDATA strictly, line by line, and hands its records to a sink as they are read, so a
 * file is never held in memory as a whole unless the sink keeps it. A LineSource yields raw lines
 * from a text or an open file; Parser strips the line ends, enforces the order of the records and
 * turns their fields into numbers. The sink is told the tool first, then points, circles and feeds
 * in file order, and finish() only when the input ends after FINI. A fault is thrown where it is
 * met, so the sink may already have taken the records before it.
 */
#include "Cldata.h"


#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CommandLine.h"
#include "Platform.h"
#include "Text.h"
#include "Texts.h"

namespace kvadrix::plot {

namespace {

using namespace texts;

constexpr std::string_view kHeader = "3 3##";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Strips spaces and tabs only. A CR does not count as blank, so nextLine has to take the line end
// off first.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

FormatError tooLarge() { return FormatError(0, filled(kPlotFileTooLarge, {std::to_string(kMaxFileSize >> 20)})); }

// What is wrong with the file, and so that it is not Kvadrix's CLDATA.
FormatError notCldata(int line, const std::string& what) { return FormatError(line, what + ": " + kPlotNotCldata); }

// Where the lines come from: a text in memory, or a file read line by line.
class LineSource {
public:
    // The next line with its line feed, or false at the end.
    virtual bool next(std::string_view& line) = 0;

protected:
    ~LineSource() = default;
};

class TextLines final : public LineSource {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    // A line feed at the very end starts no further line: "a\nb\n" gives two lines, and so does
    // "a\nb".
    bool next(std::string_view& line) override {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        end = end == std::string_view::npos ? text_.size() : end + 1;
        line = text_.substr(at_, end - at_);
        at_ = end;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A line longer than any record is cut after kMaxLineLength + 1 bytes: it
// is refused as it is, and what follows of it is never read.
class FileLines final : public LineSource {
public:
    explicit FileLines(std::FILE* file) : file_(file) {}
    bool next(std::string_view& line) override {
        std::size_t length = 0;
        int c = 0;
        // The buffer has room for kMaxLineLength bytes and a CR LF, so the longest allowed line
        // comes through whole. A line cut here still has more than kMaxLineLength bytes after
        // nextLine has stripped it, and is refused there.
        while (length <= kMaxLineLength + 1 && (c = platform::nextByte(file_)) != EOF) {
            buffer_[length++] = char(c);
            if (c == '\n') break;
        }
        // Counted while reading, as standard input has no size to ask for beforehand.
        size_ += length;
        if (size_ > kMaxFileSize) throw tooLarge();
        // The view points into buffer_, which the next call overwrites: whoever needs a text
        // beyond its record has to copy it.
        line = std::string_view(buffer_, length);
        return length > 0;
    }

private:
    std::FILE* file_;
    char buffer_[kMaxLineLength + 2];
    std::size_t size_ = 0;
};

// The reader of one file, line by line.
class Parser {
public:
    Parser(LineSource& lines, RecordSink& sink) : lines_(lines), sink_(sink) {}

    void run() {
        std::string_view line;
        if (!nextLine(line)) throw notCldata(0, kPlotEmptyFile);
        if (trimmed(line) != kHeader) {
            throw notCldata(1, filled(kPlotFirstLine, {quote(line)}));
        }
        if (!nextLine(line) || !trimmed(line).starts_with("TOOLNO/")) {
            throw FormatError(lineNumber_, filled(kPlotSecondLine, {quote(line)}));
        }
        // "TOOLNO/" has 7 characters; what follows is the name, which may be empty.
        sink_.tool(trimmed(line).substr(7));

        bool finished = false;
        while (nextLine(line)) {
            std::string_view record = trimmed(line);
            // Blank lines are passed over everywhere below the TOOLNO/ line, after FINI too, and
            // leave lastWasPoint_ as it was.
            if (record.empty()) continue;
            if (finished) throw FormatError(lineNumber_, filled(kPlotTextAfterFini, {quote(record)}));
            if (record == "FINI") {
                finished = true;
                // FINI ends the records like any other keyword, so a circle directly before it is
                // refused for want of points.
                closeArc("FINI");
                continue;
            }
            readRecord(record);
        }
        if (!finished) {
            throw FormatError(lineNumber_, kPlotNoFini);
        }
        sink_.finish();
    }

private:
    // The next line without its line end (LF or CR LF).
    bool nextLine(std::string_view& line) {
        if (!lines_.next(line)) return false;
        ++lineNumber_;
        // The LF goes first, as the CR is the last byte only once the LF is gone. The length is
        // checked after both, so the limit holds for the text alone.
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineLength) {
            throw notCldata(lineNumber_, filled(kPlotLongLine, {std::to_string(kMaxLineLength)}));
        }
        return true;
    }
    // A SURFACE/ record must be followed by the GOTO/ records of its arc.
    void closeArc(std::string_view keyword) {
        if (openArcLine_ != 0 && keyword != "GOTO") {
            throw FormatError(openArcLine_, filled(kPlotArcWithoutPoints, {keyword}));
        }
        openArcLine_ = 0;
    }

    void readRecord(std::string_view record) {
        std::size_t slash = record.find('/');
        std::string_view keyword = record.substr(0, slash);
        // Without a slash the keyword is the whole record, so a bare "GOTO" is refused too, as is
        // a blank between keyword and slash.
        if (slash == std::string_view::npos ||
            (keyword != "GOTO" && keyword != "FROM" && keyword != "SURFACE" && keyword != "FEDRAT")) {
            if (keyword == "TOOLNO") throw FormatError(lineNumber_, kPlotSecondTool);
            throw FormatError(lineNumber_, filled(kPlotUnknownRecord, {quote(record)}));
        }
        std::string_view values = record.substr(slash + 1);
        // Comes before the numbers are read, so a misplaced record is told as such even when its
        // numbers are bad, and before the SURFACE/ branch sets openArcLine_ anew.
        closeArc(keyword);
        if (keyword == "FEDRAT") {
            readNumbers(keyword, values, 1);
            sink_.feed();
        } else if (keyword == "SURFACE") {
            readNumbers(keyword, values, 7);
            // The seven numbers are the centre (0 to 2), the axis (3 to 5) and the radius (6). The
            // axis must be 0,0,1 or 0,0,-1, the latter meaning clockwise. A radius of 0 passes.
            CircleRecord circle{numbers_[0], numbers_[1], numbers_[2], numbers_[6]};
            if (numbers_[3].value != 0 || numbers_[4].value != 0 || std::fabs(numbers_[5].value) != 1) {
                throw FormatError(lineNumber_, kPlotSurfaceAxis);
            }
            if (circle.radius.value < 0) throw FormatError(lineNumber_, kPlotNegativeRadius);
            circle.clockwise = numbers_[5].value < 0;
            circle.line = lineNumber_;
            sink_.circle(circle);
            openArcLine_ = lineNumber_;
        } else {
            readNumbers(keyword, values, 3);
            // lastWasPoint_ still tells of the record before this one and is updated only below;
            // set earlier, it would be true for every point. ArcTracker relies on it to see where
            // a run of points ends.
            sink_.point({numbers_[0], numbers_[1], numbers_[2], lineNumber_, keyword == "FROM", lastWasPoint_});
        }
        lastWasPoint_ = keyword == "GOTO" || keyword == "FROM";
    }

    // Exactly `count` comma-separated numbers in the fixed notation Kvadrix
    // writes: an optional sign, digits and an optional decimal point.
    void readNumbers(std::string_view keyword, std::string_view values, std::size_t count) {
        numbers_.clear();
        std::size_t start = 0;
        while (true) {
            std::size_t comma = values.find(',', start);
            std::string_view field = trimmed(values.substr(start, comma == std::string_view::npos ? comma : comma - start));
            // Tested before the field is read, so "1,2,3," with three numbers wanted is told as
            // too many, not as an empty fourth number. An empty field within the count, as in
            // "1,,3", fails in readNumber.
            if (numbers_.size() == count) {
                throw FormatError(lineNumber_, filled(kPlotMoreNumbers, {keyword, std::to_string(count)}));
            }
            numbers_.push_back(readNumber(keyword, field));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (numbers_.size() != count) {
            throw FormatError(lineNumber_,
                              filled(kPlotFewerNumbers, {keyword, std::to_string(count), std::to_string(numbers_.size())}));
        }
    }

    NumberText readNumber(std::string_view keyword, std::string_view field) {
        std::size_t i = 0;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
        std::size_t digits = 0;
        std::size_t j = i;
        for (; j < field.size() && isDigit(field[j]); ++j) ++digits;
        if (j < field.size() && field[j] == '.') {
            for (++j; j < field.size() && isDigit(field[j]); ++j) ++digits;
        }
        // "5." and ".5" pass, as digits on either side of the point will do; "", "-", "." and
        // "1e5" do not. Past this check the field has at least one character, which field[0] below
        // needs.
        if (digits == 0 || j != field.size()) {
            throw FormatError(lineNumber_, filled(kPlotNotANumber, {keyword, quote(field)}));
        }
        std::size_t skip = field[0] == '+' ? 1 : 0;  // from_chars takes a minus sign only
        NumberText number;
        auto [end, error] = std::from_chars(field.data() + skip, field.data() + field.size(), number.value,
                                            std::chars_format::fixed);
        // The notation is already checked, so what fails here is the size of the number: one that
        // a double cannot hold, or one beyond kMaxMagnitude either way.
        if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(number.value) ||
            std::fabs(number.value) > kMaxMagnitude) {
            throw FormatError(lineNumber_, filled(kPlotOutOfRange, {keyword, quote(field)}));
        }
        // The field as written, a plus sign included. It is a view into the current line and lives
        // no longer than that line.
        number.text = field;
        return number;
    }

    LineSource& lines_;
    RecordSink& sink_;
    int lineNumber_ = 0;
    int openArcLine_ = 0;         // line of a SURFACE/ record still waiting for its GOTO/ records
    bool lastWasPoint_ = false;   // the record before was a FROM/ or GOTO/ point
    std::vector<NumberText> numbers_;
};

std::string systemError(const std::string& what, const std::string& path) {
    return path + ": " + what + ": " + failureText(errno);
}

}  // namespace

std::string quote(std::string_view bytes) {
    constexpr std::size_t kShown = 40;
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
        // Unsigned, so that a byte from 0x80 up prints as two hex digits and not as a
        // sign-extended int. A tab becomes \x09; quotes and backslashes are escaped too, so the
        // closing quote cannot be mistaken.
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            text += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        }
    }
    if (bytes.size() > kShown) text += "...";
    return text + "\"";
}

void readCldata(std::string_view text, RecordSink& sink) {
    // TextLines does not count bytes as FileLines does, so the limit is applied here, before the
    // sink is told anything.
    if (text.size() > kMaxFileSize) throw tooLarge();
    TextLines lines(text);
    Parser(lines, sink).run();
}

void readCldataFile(const std::string& path, RecordSink& sink) {
    // "-" means standard input, which is neither looked up beforehand nor closed afterwards. A
    // file of that name can be reached as "./-".
    bool standardInput = path == "-";
    if (!standardInput) {
        platform::FileKind kind = platform::kindOf(path);
        if (kind == platform::FileKind::kMissing) throw std::runtime_error(systemError("не удалось открыть", path));
        if (kind == platform::FileKind::kFolder) throw std::runtime_error(path + ": это каталог, а не файл CLDATA");
    }
    std::FILE* file = standardInput ? stdin : platform::openForReading(path);
    if (file == nullptr) throw std::runtime_error(systemError("не удалось открыть", path));
    auto close = [&] {
        if (!standardInput) std::fclose(file);
    };
    // A read error ends the lines early; it is told as such, not as a file cut short.
    auto readError = [&] {
        // Returns only when there was no read error; otherwise it closes the file itself before
        // throwing, so the close() after each call does not run a second time.
        if (!std::ferror(file)) return false;
        close();
        throw std::runtime_error(systemError("не удалось прочитать", path));
    };
    try {
        FileLines lines(file);
        Parser(lines, sink).run();
    } catch (const FormatError&) {
        // Lines ended by a read error look like a file without FINI, so the read error is looked
        // for first and replaces the FormatError.
        readError();
        close();
        throw;
    }
    // A read error after the FINI line leaves the parser content, and is caught only here. The
    // sink has had its finish() by then, so a caller must not take finish() alone as success.
    readError();
    close();
}

namespace {

// Keeps every record, the numbers' texts copied.
class Keeper final : public RecordSink {
public:
    explicit Keeper(Cldata& data) : data_(data) {}
    void tool(std::string_view name) override { data_.tool = std::string(name); }
    void feed() override { ++data_.feedCount; }
    void point(const PointRecord& p) override {
        data_.points.push_back({keep(p.x), keep(p.y), keep(p.z), p.line, p.from, p.followsPoint});
    }
    void circle(const CircleRecord& c) override {
        Circle circle{keep(c.centreX), keep(c.centreY), keep(c.z), keep(c.radius), c.clockwise, c.line};
        // The index the next point will get: a circle read after three points gets 3. readArcs
        // uses it to put circles and points back into file order.
        circle.nextPoint = data_.points.size();
        data_.circles.push_back(circle);
    }
    void finish() override {}

private:
    Number keep(const NumberText& n) {
        // Stored as offset and length, since a view would dangle when the text grows. "10.5" and
        // then "-3" become 0, 4 and 4, 2. The offset must be taken before the append, and 32 bits
        // suffice only while kMaxFileSize stays below 4 GiB.
        Number number{n.value, std::uint32_t(data_.text.size()), std::uint32_t(n.text.size())};
        data_.text.append(n.text);
        return number;
    }
    Cldata& data_;
};

}  // namespace

Cldata parseCldata(std::string_view text) {
    Cldata data;
    Keeper keeper(data);
    readCldata(text, keeper);
    return data;
}

}  // namespace kvadrix::plot
