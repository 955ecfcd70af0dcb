// The checker: the real conversion runs with its output going nowhere, a
// block observer reads every record it writes and every block it reports,
// and each block is compared with what its text and geometry mean.
#include "Check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Deviation.h"

namespace kvadrix::check {

const char* codeName(Code code) {
    switch (code) {
        case Code::kArcDeviation: return "arc-deviation";
        case Code::kRadiusMismatch: return "radius-mismatch";
        case Code::kCentreCarried: return "centre-carried";
        case Code::kWordInComment: return "word-in-comment";
        case Code::kLineSplit: return "line-split";
        case Code::kLoneCr: return "lone-cr";
        case Code::kLowerCaseWord: return "lower-case-word";
        case Code::kRepeatedWord: return "repeated-word";
        case Code::kPositioningArc: return "positioning-arc";
        case Code::kOutOfReach: return "out-of-reach";
        case Code::kNoPoints: return "no-points";
        case Code::kNonAscii: return "non-ascii";
    }
    return "unknown";
}

namespace {

constexpr char kTool[] = "CHECK";
constexpr std::size_t kBlockMarks = decltype(BlockReport::wordsTaken)().size();

std::string fixed(double value, int decimals = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number starts at `at`: blanks, an optional sign, then a digit or a point and a digit.
bool numberAt(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at < text.size() && isDigit(text[at])) return true;
    return at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1]);
}

// The word at `at` as shown in a message: its letter and value, blanks trimmed.
std::string wordAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && end - at < 16 &&
           (isDigit(text[end]) || text[end] == ' ' || text[end] == '+' || text[end] == '-' || text[end] == '.')) {
        ++end;
    }
    while (end > at + 1 && text[end - 1] == ' ') --end;
    return std::string(text.substr(at, end - at));
}

// A number of a FROM/, GOTO/ or FEDRAT/ record: sign, digits, point, digits,
// as the conversion writes them. Short ones are read by integer arithmetic
// and one multiplication, within a unit in the last place; long ones,
// infinities and NaN by from_chars.
inline double readNumber(const char*& at, const char* end) {
    const char* begin = at;
    bool negative = at < end && *at == '-';
    if (negative) ++at;
    std::uint64_t digits = 0;
    const char* first = at;
    while (at < end && isDigit(*at)) digits = digits * 10 + std::uint64_t(*at++ - '0');
    int whole = int(at - first), decimals = 0;
    if (at < end && *at == '.') {
        const char* fraction = ++at;
        while (at < end && isDigit(*at)) digits = digits * 10 + std::uint64_t(*at++ - '0');
        decimals = int(at - fraction);
    }
    if (whole + decimals > 0 && whole + decimals <= 15 && (at == end || *at == ',')) {
        static constexpr double kScales[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7,
                                             1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
        double value = double(digits) * kScales[decimals];
        return negative ? -value : value;
    }
    double value = 0;
    const char* stop = std::find(begin, end, ',');
    std::from_chars(begin, stop, value);
    at = stop;
    return value;
}

class Checker final : public BlockObserver {
public:
    explicit Checker(const CheckJob& job) : job_(job) {
        carry_.reserve(2048);
        finding_.block.reserve(128);
        finding_.text.reserve(256);
    }

    void recordWritten(std::string_view bytes) override {
        while (!bytes.empty()) {
            const void* lineEnd = std::memchr(bytes.data(), '\n', bytes.size());
            if (lineEnd == nullptr) {
                carry_.append(bytes);
                return;
            }
            std::size_t length = static_cast<const char*>(lineEnd) - bytes.data() + 1;
            if (carry_.empty()) {
                record(bytes.substr(0, length));
            } else {
                carry_.append(bytes.substr(0, length));
                record(carry_);
                carry_.clear();
            }
            bytes.remove_prefix(length);
        }
    }

    void blockStarting(const BlockReport& block) override {
        inBlock_ = true;
        block_ = &block;
        gotos_ = 0;
        if (block.arc) {
            ProgrammedArc arc{{block.start.x, block.start.y}, {block.end.x, block.end.y}, {block.centreX, block.centreY},
                              block.motionMode == 2};
            measurable_ = std::isfinite(arc.start.x) && std::isfinite(arc.start.y) && std::isfinite(arc.end.x) &&
                          std::isfinite(arc.end.y) && std::isfinite(arc.centre.x) && std::isfinite(arc.centre.y);
            if (measurable_) distance_.begin(arc);
        }
    }

    void blockConverted(const BlockReport& block) override {
        ++result_.stats.blocks;
        inBlock_ = false;
        std::string_view text = block.text;
        bool continues = block.line == previousLine_ && !previousEndedLine_;
        if (continues && !splitReported_) {
            add(block, Code::kLineSplit, "строка длиннее 98 символов: ее продолжение читается как отдельный блок", 0);
            splitReported_ = true;
        }
        if (!continues) splitReported_ = false;
        currentArc_ = block.arc ? &measureArc(block) : nullptr;
        markComments(text, continues);
        checkText(block);
        if (block.arc) checkArc(block, arc_);
        if (block.moved) checkReach(block);
        previousLine_ = block.line;
        previousEndedLine_ = !text.empty() && text.back() == '\n';
    }

    // After the conversion: the end record has no line end of its own.
    CheckResult finish() {
        if (!carry_.empty()) record(carry_);
        carry_.clear();
        endFeed();
        return result_;
    }

private:
    // ---- the records

    void record(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        Stats& stats = result_.stats;
        auto rest = [&](std::size_t keyword) { return line.substr(keyword); };
        if (line.starts_with("      GOTO/")) {
            ++stats.gotoRecords;
            point(rest(11));
        } else if (line.starts_with("      FROM/")) {
            ++stats.fromRecords;
            point(rest(11));
        } else if (line.starts_with("      FEDRAT/")) {
            ++stats.feedRecords;
            std::string_view number = rest(13);
            const char* at = number.data();
            endFeed();
            feed_ = readNumber(at, at + number.size());
        } else if (line.starts_with("      SURFACE/")) {
            ++stats.surfaceRecords;
        } else {
            ++stats.otherRecords;
        }
    }

    // The cutting length at one feed, turned into time when the feed changes.
    void endFeed() {
        if (feed_ > 0) {
            result_.stats.cuttingMinutes += lengthAtFeed_ / feed_;
        } else {
            result_.stats.lengthWithoutFeed += lengthAtFeed_;
        }
        lengthAtFeed_ = 0;
    }

    void point(std::string_view numbers) {
        const char* at = numbers.data();
        const char* end = at + numbers.size();
        Position p;
        p.x = readNumber(at, end);
        if (at < end) ++at;
        p.y = readNumber(at, end);
        if (at < end) ++at;
        // Z changes seldom: read it only when its text does.
        std::string_view zText(at, std::size_t(end - at));
        if (zText != lastZText_) {
            lastZ_ = readNumber(at, end);
            lastZText_.assign(zText);
        }
        p.z = lastZ_;

        Stats& stats = result_.stats;
        if (!stats.hasExtent) {
            stats.minimum = stats.maximum = p;
            stats.hasExtent = true;
        } else {
            stats.minimum = {std::min(stats.minimum.x, p.x), std::min(stats.minimum.y, p.y), std::min(stats.minimum.z, p.z)};
            stats.maximum = {std::max(stats.maximum.x, p.x), std::max(stats.maximum.y, p.y), std::max(stats.maximum.z, p.z)};
        }
        if (hasLastPoint_) {
            double length = std::sqrt((p.x - lastPoint_.x) * (p.x - lastPoint_.x) + (p.y - lastPoint_.y) * (p.y - lastPoint_.y) +
                                      (p.z - lastPoint_.z) * (p.z - lastPoint_.z));
            if (inBlock_ && block_->positioning == 2) {
                stats.positioningLength += length;
            } else {
                stats.cuttingLength += length;
                lengthAtFeed_ += length;
            }
        }
        lastPoint_ = p;
        hasLastPoint_ = true;

        if (inBlock_ && block_->arc) {
            ++gotos_;
            if (measurable_) distance_.add({p.x, p.y});
        }
    }

    // ---- the block's text

    // Which characters are comments: from '(' to ')', from ';' to the line
    // end. A split line's comment goes on into its next block.
    void markComments(std::string_view text, bool continues) {
        if (!continues) inParen_ = inSemicolon_ = false;
        for (std::size_t k = 0; k < text.size(); ++k) {
            char c = text[k];
            if (c == '\n' || c == '\r') {
                inParen_ = inSemicolon_ = false;
                comment_[k] = false;
            } else if (inSemicolon_ || inParen_) {
                comment_[k] = true;
                if (c == ')' && !inSemicolon_) inParen_ = false;
            } else {
                comment_[k] = c == '(' || c == ';';
                inParen_ = c == '(';
                inSemicolon_ = c == ';';
            }
        }
    }

    // One pass over the text; most characters concern no finding.
    void checkText(const BlockReport& block) {
        std::string_view text = block.text;
        bool loneCr = false, nonAscii = false;
        for (std::size_t k = 0; k < text.size(); ++k) {
            char c = text[k];
            if (c == '\r' && k + 1 < text.size() && !loneCr) {
                add(block, Code::kLoneCr,
                    "возврат каретки (CR) без перевода строки: две строки читаются как один блок", int(k + 1));
                loneCr = true;
            } else if (static_cast<unsigned char>(c) >= 0x80 && !comment_[k] && !nonAscii) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
                add(block, Code::kNonAscii, std::string("байт ") + hex + " вне комментария", int(k + 1),
                    static_cast<unsigned char>(c));
                nonAscii = true;
            } else if (c >= 'f' && c <= 'z' && std::strchr("fgijxyz", c) != nullptr && !comment_[k] &&
                       numberAt(text, k + 1)) {
                add(block, Code::kLowerCaseWord, "слово " + wordAt(text, k) + " строчной буквой пропускается", int(k + 1));
            } else if (c >= 'F' && c <= 'Z' && std::strchr("FIJXYZ", c) != nullptr && !block.wordsTaken[k] &&
                       !comment_[k] && numberAt(text, k + 1)) {
                std::size_t taken = takenAt(block, c);
                if (taken != std::string_view::npos) {
                    add(block, Code::kRepeatedWord,
                        "второе слово " + wordAt(text, k) + " пропускается: взято " + wordAt(text, taken), int(k + 1));
                }
            }
        }
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (block.wordsTaken[k] && comment_[k]) {
                add(block, Code::kWordInComment, "слово " + wordAt(text, k) + " взято из комментария", int(k + 1));
            }
        }
    }

    static std::size_t takenAt(const BlockReport& block, char letter) {
        for (std::size_t k = 0; k < block.text.size(); ++k) {
            if (block.wordsTaken[k] && block.text[k] == letter) return k;
        }
        return std::string_view::npos;
    }

    // ---- arcs and reach

    const ArcCheck& measureArc(const BlockReport& block) {
        ArcCheck& arc = arc_;
        arc = ArcCheck{};
        arc.line = block.line;
        arc.start = block.start;
        arc.end = block.end;
        arc.centreX = block.centreX;
        arc.centreY = block.centreY;
        arc.startRadius = block.radius;
        arc.endRadius = std::hypot(block.end.x - block.centreX, block.end.y - block.centreY);
        arc.clockwise = block.motionMode == 2;
        arc.refused = block.arcRefused;
        arc.points = block.arcRefused ? 0 : std::max(0L, gotos_ - 1);
        arc.deviationKnown = measurable_;
        if (measurable_) {
            arc.sweep = programmedSweep({{arc.start.x, arc.start.y}, {arc.end.x, arc.end.y}, {arc.centreX, arc.centreY},
                                         arc.clockwise});
            if (!block.arcRefused) distance_.add({block.end.x, block.end.y});
            arc.deviation = distance_.finish(&arc.deviationKnown);
        }
        if (job_.onArc) job_.onArc(arc);
        return arc;
    }

    // How far the programmed arc strays from its chord, the whole of its path
    // when it gets no points: a short arc within the tolerance is cut right.
    static double chordDistance(const ArcCheck& arc) { return arc.startRadius * (1 - std::cos(arc.sweep / 2)); }

    void checkArc(const BlockReport& block, const ArcCheck& arc) {
        const char* mode = arc.clockwise ? "G2" : "G3";
        if (block.positioning == 2) {
            add(block, Code::kPositioningArc,
                std::string("блок с G0 или G90 выполняется как дуга ") + mode + ", а не ускоренным ходом", 0);
        }
        bool ownI = takenAt(block, 'I') != std::string_view::npos, ownJ = takenAt(block, 'J') != std::string_view::npos;
        if (!ownI || !ownJ) {
            std::string missing = !ownI && !ownJ ? "слов I и J" : !ownI ? "слова I" : "слова J";
            add(block, Code::kCentreCarried, "в блоке дуги нет " + missing + ": центр взят из прежних блоков", 0);
        }
        if (arc.deviationKnown && arc.deviation > kDeviationLimit) {
            std::string text = arc.refused ? "окружность целиком не выводится (конец совпадает с началом): путь "
                                             "отходит от запрограммированного на "
                                           : "путь дуги отходит от запрограммированного на ";
            add(block, Code::kArcDeviation, text + fixed(arc.deviation) + " (допустимо 0.021)", 0, arc.deviation);
        }
        double difference = std::fabs(arc.endRadius - arc.startRadius);
        if (difference > kRadiusLimit) {
            add(block, Code::kRadiusMismatch,
                "радиус в конце " + fixed(arc.endRadius) + " и в начале " + fixed(arc.startRadius) + " различаются на " +
                    fixed(difference) + " (допустимо 0.02)",
                0, difference);
        }
        if (!arc.refused && arc.startRadius < kSmallestRadius) {
            add(block, Code::kNoPoints, "радиус дуги " + fixed(arc.startRadius) + " меньше 0.01: точек нет", 0,
                arc.startRadius);
        } else if (!arc.refused && arc.startRadius >= kPointlessRadius && arc.points == 0 &&
                   chordDistance(arc) > kDeviationLimit) {
            add(block, Code::kNoPoints, "дуга радиуса " + fixed(arc.startRadius) + " не получила ни одной точки", 0,
                arc.startRadius);
        }
        if (arc.startRadius > kReachLimit) {
            add(block, Code::kOutOfReach, "радиус дуги " + fixed(arc.startRadius) + " больше 10000", 0, arc.startRadius);
        }
        if (std::fabs(arc.centreX) > kReachLimit || std::fabs(arc.centreY) > kReachLimit) {
            double far = std::fabs(arc.centreX) > kReachLimit ? arc.centreX : arc.centreY;
            add(block, Code::kOutOfReach, "центр дуги " + fixed(far) + " дальше 10000", 0, far);
        }
        if (arc.points > kPointsLimit) {
            add(block, Code::kOutOfReach, "дуга выводит " + std::to_string(arc.points) + " точек, больше 1000000", 0,
                double(arc.points));
        }
    }

    void checkReach(const BlockReport& block) {
        const char* axes = "XYZ";
        double values[] = {block.end.x, block.end.y, block.end.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(values[axis]) > kReachLimit) {
                add(block, Code::kOutOfReach,
                    std::string("координата ") + axes[axis] + " " + fixed(values[axis]) + " больше 10000 по модулю", 0,
                    values[axis]);
                return;
            }
        }
    }

    // ---- findings

    void add(const BlockReport& block, Code code, const std::string& text, int column, double value = 0) {
        finding_.line = block.line;
        finding_.code = code;
        finding_.text = text;
        finding_.block.assign(block.text);
        finding_.column = column;
        finding_.value = value;
        if (block.arc && currentArc_ != nullptr) {
            finding_.arc = *currentArc_;
        } else {
            finding_.arc.reset();
        }
        ++result_.findings;
        job_.onFinding(finding_);
    }

    const CheckJob& job_;
    CheckResult result_;
    std::string carry_;  // a record that arrived in parts

    // The block whose records are being written.
    bool inBlock_ = false;
    const BlockReport* block_ = nullptr;
    long gotos_ = 0;
    bool measurable_ = false;
    ArcDistance distance_;
    ArcCheck arc_;
    const ArcCheck* currentArc_ = nullptr;

    // The path as written.
    double feed_ = 0;
    double lengthAtFeed_ = 0;  // cut at feed_ since it was set
    Position lastPoint_;
    std::string lastZText_ = "?";
    double lastZ_ = 0;
    bool hasLastPoint_ = false;

    // The text: comments, split lines.
    bool comment_[kBlockMarks] = {};
    bool inParen_ = false, inSemicolon_ = false;
    long previousLine_ = 0;
    bool previousEndedLine_ = true;
    bool splitReported_ = false;

    Finding finding_;
};

}  // namespace

namespace {

// The conversion's output stream: every byte is dropped, without a system call.
ssize_t dropBytes(void*, const char*, std::size_t size) { return static_cast<ssize_t>(size); }

std::FILE* openSink() {
    cookie_io_functions_t io{};
    io.write = &dropBytes;
    std::FILE* sink = fopencookie(nullptr, "w", io);
    if (sink != nullptr) std::setvbuf(sink, nullptr, _IOFBF, 1 << 16);
    return sink;
}

}  // namespace

CheckResult checkProgram(const CheckJob& job) {
    Checker checker(job);
    ConversionJob conversion;
    conversion.input = job.input;
    conversion.output = openSink();
    conversion.machineNumber = job.machineNumber;
    conversion.toolName = kTool;
    conversion.observer = &checker;
    CheckResult result;
    if (conversion.output == nullptr) {
        result.readError = true;
        return result;
    }
    convert(conversion, job.legacyEdition);
    std::fclose(conversion.output);
    result = checker.finish();
    result.readError = std::ferror(job.input) != 0;
    return result;
}

}  // namespace kvadrix::check
