// The checker: the real conversion runs with its output going nowhere, a
// block observer reads every record it writes and every block it reports,
// and each block is compared with what its text and geometry mean.
#include "Check.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstring>
#include <numbers>

#include "ArcAxes.h"
#include "Deviation.h"
#include "Words.h"

namespace kvadrix::check {

namespace {

std::string fixed(double value, int decimals = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

namespace {

constexpr char kTool[] = "CHECK";
using words::Word;

// The word at `word.letter` as shown in a message: its letter and value, blanks trimmed.
std::string shown(std::string_view text, const Word& word) {
    std::size_t end = std::min(word.end, word.letter + 16);
    while (end > word.letter + 1 && text[end - 1] == ' ') --end;
    return std::string(text.substr(word.letter, end - word.letter));
}

// What the conversion takes from a word: its letter and number, 0 for none.
std::string taken(std::string_view text, const Word& word) {
    std::string_view number = words::numberText(text, word);
    return text[word.letter] + (number.empty() ? std::string("0") : std::string(number));
}

}  // namespace

class Checker::State {
public:
    explicit State(const CheckJob& job) : job_(job) {
        finding_.block.reserve(128);
        finding_.text.reserve(256);
    }

    void record(const Record& record) {
        Stats& stats = result_.stats;
        switch (record.kind) {
            case Record::Kind::kGoto:
                ++stats.gotoRecords;
                point(record.point);
                blockCuts_ = blockCuts_ || cutting_;
                break;
            case Record::Kind::kFrom:
                ++stats.fromRecords;
                point(record.point);
                break;
            case Record::Kind::kFeed:
                ++stats.feedRecords;
                endFeed();
                feed_ = record.feed;
                feedReported_ = false;
                break;
            case Record::Kind::kSurface: ++stats.surfaceRecords; break;
            case Record::Kind::kText: ++stats.otherRecords; break;
        }
    }

    void blockStarting(const BlockReport& block) {
        cutting_ = block.positioning != kRapidPosition;
        arcPoints_ = block.arc;
        gotos_ = 0;
        blockCuts_ = false;
        if (block.arc) {
            ProgrammedArc arc{{block.start.x, block.start.y}, {block.end.x, block.end.y}, {block.centreX, block.centreY},
                              block.motionMode == kClockwise};
            measurable_ = std::isfinite(arc.start.x) && std::isfinite(arc.start.y) && std::isfinite(arc.end.x) &&
                          std::isfinite(arc.end.y) && std::isfinite(arc.centre.x) && std::isfinite(arc.centre.y);
            if (measurable_) distance_.begin(arc);
        }
    }

    void blockConverted(const BlockReport& block) {
        ++result_.stats.blocks;
        cutting_ = true;
        arcPoints_ = false;
        std::string_view text = block.text;
        bool continues = block.line == previousLine_ && !previousEndedLine_;
        if (continues && !splitReported_) {
            add(block, Code::kLineSplit, Severity::kWarning,
                "строка длиннее " + std::string(kBlockLimitText) + " символов: ее продолжение читается как отдельный блок", 0);
            splitReported_ = true;
        }
        if (!continues) splitReported_ = false;
        currentArc_ = block.arc ? &measureArc(block) : nullptr;
        if (!continues) comments_.reset();  // a split line's comment goes on into its next block
        checkText(block);
        if (block.arc) checkArc(block, arc_);
        if (block.moved) checkReach(block);
        checkMotion(block);
        if (block.centreSet != CentreSet::kCarried) centreLine_ = block.line;
        previousLine_ = block.line;
        previousEndedLine_ = !text.empty() && text.back() == '\n';
    }

    CheckResult finish() {
        endFeed();
        return result_;
    }

private:
    // ---- the records

    // The cutting length at one feed, turned into time when the feed changes.
    void endFeed() {
        if (feed_ > 0) {
            result_.stats.cuttingMinutes += lengthAtFeed_ / feed_;
        } else {
            result_.stats.lengthWithoutFeed += lengthAtFeed_;
        }
        lengthAtFeed_ = 0;
    }

    void point(const Position& p) {
        Stats& stats = result_.stats;
        if (!stats.hasExtent) {
            stats.minimum = stats.maximum = p;
            stats.hasExtent = true;
        } else {
            stats.minimum = {std::min(stats.minimum.x, p.x), std::min(stats.minimum.y, p.y), std::min(stats.minimum.z, p.z)};
            stats.maximum = {std::max(stats.maximum.x, p.x), std::max(stats.maximum.y, p.y), std::max(stats.maximum.z, p.z)};
        }
        if (hasLastPoint_) {
            double dx = p.x - lastPoint_.x, dy = p.y - lastPoint_.y, dz = p.z - lastPoint_.z;
            double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!cutting_) {
                stats.positioningLength += length;
            } else {
                stats.cuttingLength += length;
                lengthAtFeed_ += length;
            }
        }
        lastPoint_ = p;
        hasLastPoint_ = true;

        if (arcPoints_) {
            ++gotos_;
            if (measurable_) distance_.add({p.x, p.y});
        }
    }

    // ---- the block's text

    // One pass over the text: the words the conversion read, and what lies outside them.
    void checkText(const BlockReport& block) {
        std::string_view text = block.text;
        bool loneCr = false, nonAscii = false, hash = false, bracket = false;
        words::BracketScanner brackets;
        unsigned unreadSeen = 0;  // bit per letter, A to Z: reported once per block
        std::vector<const GCodeRow*> codesTold;  // G codes told about in this block
        for (std::size_t k = 0; k < text.size(); ++k) {
            char c = text[k];
            bool inComment = comments_.inComment(c);
            if (block.wordsTaken[k]) {
                checkWord(block, k, inComment, codesTold);
                continue;
            }
            if (c == '\r' && k + 1 < text.size()) {
                if (!loneCr) {
                    add(block, Code::kLoneCr, Severity::kWarning,
                        "возврат каретки (CR) без перевода строки: две строки читаются как один блок", int(k + 1));
                }
                loneCr = true;
                continue;
            }
            if (inComment) continue;
            brackets.see(c);
            if (static_cast<unsigned char>(c) >= 0x80) {
                if (!nonAscii) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
                    add(block, Code::kNonAscii, Severity::kWarning, std::string("байт ") + hex + " вне комментария",
                        int(k + 1), static_cast<unsigned char>(c));
                }
                nonAscii = true;
            } else if (c == words::kParameterMark || c == words::kExpressionMark) {
                bool parameter = c == words::kParameterMark;
                bool& seen = parameter ? hash : bracket;
                if (!seen) {
                    std::string what = parameter ? std::string("параметр ") + c + " не читается: "
                                                 : std::string("выражение в квадратных скобках не вычисляется: ");
                    add(block, Code::kUnreadWord, Severity::kWarning, what + words::findUnread(c)->instead, int(k + 1));
                }
                seen = true;
            } else if (!brackets.inside() && (words::isUpper(c) || words::isLower(c))) {
                checkLetter(block, k, unreadSeen);
            }
        }
    }

    // A letter outside comments that no read word began.
    void checkLetter(const BlockReport& block, std::size_t k, unsigned& unreadSeen) {
        std::string_view text = block.text;
        char c = text[k];
        char upper = words::toUpper(c);
        Word word = words::wordAt(text, k);
        if (!word.hasNumber()) return;
        bool gLetter = upper == letterChar(Letter::kG);
        const words::UnreadMark* unread = words::findUnread(upper);
        if (c != upper && words::isReadLetter(upper)) {
            add(block, Code::kLowerCaseWord, Severity::kWarning,
                "слово " + shown(text, word) + " строчной буквой пропускается", int(k + 1));
        } else if (c == upper && words::isReadLetter(c) && !gLetter) {
            const LetterWord& first = block.read->word(Letter(words::kReadLetters.find(c)));
            if (first.present()) {
                add(block, Code::kRepeatedWord, Severity::kWarning,
                    "второе слово " + shown(text, word) + " пропускается: взято " + taken(text, first.span), int(k + 1));
            }
        } else if (unread != nullptr && words::isUpper(upper)) {
            unsigned bit = 1u << words::alphabetIndex(upper);
            if (unreadSeen & bit) return;
            unreadSeen |= bit;
            std::string instead = upper == words::kRadiusLetter ? radiusText(block) : std::string(unread->instead);
            add(block, Code::kUnreadWord, Severity::kWarning, "слово " + shown(text, word) + " не читается: " + instead,
                int(k + 1));
        }
    }

    std::string radiusText(const BlockReport& block) const {
        if (!block.arc) return words::findUnread(words::kRadiusLetter)->instead;
        if (block.centreSet == CentreSet::kBoth) return "центр дуги - I и J этого блока";
        if (centreLine_ == 0 && block.centreSet == CentreSet::kCarried) return "центр дуги - I0 J0, слов I и J еще не было";
        return "центр дуги - I/J, перенесенные из строки " + std::to_string(centreLine_);
    }

    // A word the conversion read: from a comment, without a number, a G code it reads past.
    void checkWord(const BlockReport& block, std::size_t k, bool inComment, std::vector<const GCodeRow*>& codesTold) {
        std::string_view text = block.text;
        const GWord* g = block.read->gWordAt(k);
        const Word& word = g != nullptr ? g->span : block.read->valueWordAt(k)->span;
        if (inComment) {
            wordInComment(block, word, g);
        } else if (word.valueMissing() && (g == nullptr || g->number == kUnwrittenGNumber)) {
            std::string what = g != nullptr ? "G0: блок становится позиционированием" : taken(text, word);
            add(block, Code::kValueMissing, Severity::kError,
                "за буквой " + std::string(1, text[k]) + " нет числа: читается как " + what +
                    ", а не пропускается; впишите число или уберите букву",
                int(k + 1));
        } else if (g != nullptr && g->row->toldUnread &&
                   std::find(codesTold.begin(), codesTold.end(), g->row) == codesTold.end()) {
            codesTold.push_back(g->row);
            Severity severity = g->row->hint == SeverityHint::kNote ? Severity::kNote : Severity::kWarning;
            add(block, Code::kUnreadCode, severity,
                "G" + std::to_string(g->number) + " не читается (" + gCodeMeaning(*g->row) + ")", int(k + 1));
        }
    }

    void wordInComment(const BlockReport& block, const Word& word, const GWord* g) {
        std::string_view text = block.text;
        int column = int(word.letter + 1);
        if (g != nullptr && g->effect() == GEffect::kReadPast) {
            add(block, Code::kWordInComment, Severity::kNote,
                "код G" + std::to_string(g->number) + " в комментарии читается, но ничего не меняет", column);
            return;
        }
        std::string what = g != nullptr ? "G" + std::to_string(g->number) : taken(text, word);
        bool missing = word.valueMissing() && g == nullptr;
        std::string why = missing ? " (за буквой нет числа)" : "";
        add(block, Code::kWordInComment, missing ? Severity::kError : Severity::kWarning,
            "слово " + shown(text, word) + " в комментарии читается: взято " + what + why +
                "; буква, написанная строчной, не читается (так исправляет --fix, если перевод копии это подтверждает)",
            column);
    }

    static int columnOf(const Word& word) { return word.found() ? int(word.letter + 1) : 0; }

    // ---- moves: the origin rule, the feed

    // A skipped move to the origin shows in the next move, which starts where the skipped one did.
    void checkMotion(const BlockReport& block) {
        const Position& s = block.start;
        if (block.originSkipped && (s.x != 0 || s.y != 0 || s.z != 0) && skippedOriginLine_ == 0) {
            skippedOriginLine_ = block.line;
        } else if (block.moved && skippedOriginLine_ != 0) {
            add(block, Code::kOriginSkip, Severity::kWarning,
                "ход идет из X" + fixed(s.x) + " Y" + fixed(s.y) + " Z" + fixed(s.z) +
                    " по диагонали, которой в программе нет: на станке 1 ход G0/G90 в X0 Y0 Z0 в строке " +
                    std::to_string(skippedOriginLine_) + " пропускается; задайте тот ход через G1",
                0);
            skippedOriginLine_ = 0;
        }
        if (blockCuts_ && !(feed_ > 0) && !feedReported_) {
            feedReported_ = true;
            bool anyFeed = result_.stats.feedRecords > 0;
            add(block, Code::kNoFeed, Severity::kWarning,
                anyFeed ? "рабочий ход с подачей 0: задайте F больше 0"
                        : "рабочий ход без подачи: до этой строки нет ни одного слова F",
                columnOf(block.read->f().span));
        }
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
        arc.clockwise = block.motionMode == kClockwise;
        arc.refused = block.arcRefused;
        arc.points = block.arcRefused ? 0 : std::max(0L, gotos_ - 1);
        // An arc past the point budget got none of its points here: its path is not measured.
        arc.deviationKnown = measurable_ && block.skippedArcPoints == 0;
        if (measurable_) {
            arc.sweep = programmedSweep({{arc.start.x, arc.start.y}, {arc.end.x, arc.end.y}, {arc.centreX, arc.centreY},
                                         arc.clockwise});
        }
        if (arc.deviationKnown) {
            if (!block.arcRefused) distance_.add({block.end.x, block.end.y});
            arc.deviation = distance_.finish(&arc.deviationKnown);
        }
        if (job_.onArc) job_.onArc(arc);
        return arc;
    }

    // How far the programmed arc strays from its chord, the whole of its path
    // when it gets no points: a short arc within the tolerance is cut right.
    static double chordDistance(const ArcCheck& arc) { return arc.startRadius * (1 - std::cos(arc.sweep / 2)); }

    // The axes through the centre that the arc crosses between its ends.
    // Named in the order of their angles, from +X.
    static std::string axesCrossed(const ArcCheck& arc) {
        bool crossed[4] = {};
        for (const AxisCrossing& c : check::axesCrossed(arc.start, arc.end, arc.centreX, arc.centreY, arc.clockwise))
            crossed[int(c.axis)] = true;
        std::string axes;
        for (int k = 0; k < 4; ++k)
            if (crossed[k]) axes += (axes.empty() ? "" : ", ") + std::string(kAxisNames[k]);
        return axes;
    }

    // Whether --fix splits the arc into quarters, and why not.
    static std::string fixText(const BlockReport& block, const ArcCheck& arc) {
        if (std::fabs(arc.endRadius - arc.startRadius) > kRadiusLimit) {
            return "--fix ее не разбивает: конец не на окружности, центр надо исправить вручную";
        }
        const ReadBlock& read = *block.read;
        if (!(read.x().present() || read.y().present()) || block.centreSet == CentreSet::kCarried) {
            return "--fix ее не разбивает: в блоке нет своих X или Y и I или J";
        }
        return "разбиение на четверти по осям исправляет это (--fix так и делает, если перевод копии это подтверждает)";
    }

    void checkArc(const BlockReport& block, const ArcCheck& arc) {
        std::string mode = gWordText(block.motionMode);
        if (arc.refused) {
            add(block, Code::kArcRefused, Severity::kError,
                "окружность целиком (конец совпадает с началом): kvadrix не выводит дугу " + mode +
                    " и предупреждает, что файл использовать нельзя; " + fixText(block, arc),
                0);
        }
        if (block.positioning == kRapidPosition) {
            add(block, Code::kPositioningArc, Severity::kWarning,
                "блок с G0 или G90 выполняется как дуга " + mode + ", а не ускоренным ходом", 0);
        }
        bool ownI = block.read->i().present(), ownJ = block.read->j().present();
        if (!ownI || !ownJ) {
            std::string missing = !ownI && !ownJ ? "слов I и J" : !ownI ? "слова I" : "слова J";
            add(block, Code::kCentreCarried, Severity::kWarning,
                "в блоке дуги нет " + missing + ": центр взят из прежних блоков", 0);
        }
        if (arc.deviationKnown && arc.deviation > kDeviationLimit) {
            std::string axes = axesCrossed(arc);
            std::string text = arc.refused ? "окружность целиком не выводится (конец совпадает с началом): путь "
                                             "отходит от запрограммированного на "
                                           : "дуга " + mode + " на " + fixed(arc.sweep * 180 / std::numbers::pi, 1) +
                                                 "°" + (axes.empty() ? "" : " через оси " + axes) +
                                                 ": путь отходит от запрограммированного на ";
            add(block, Code::kArcDeviation, Severity::kError,
                text + fixed(arc.deviation) + " (допустимо " + std::string(kDeviationText) + "); " + fixText(block, arc), 0, arc.deviation);
        }
        double difference = std::fabs(arc.endRadius - arc.startRadius);
        if (difference > kRadiusLimit) {
            add(block, Code::kRadiusMismatch, Severity::kWarning,
                "радиус в конце " + fixed(arc.endRadius) + " и в начале " + fixed(arc.startRadius) + " различаются на " +
                    fixed(difference) + " (допустимо " + std::string(kRadiusText) + ")",
                0, difference);
        }
        if (!arc.refused && arc.startRadius < kSmallestRadius) {
            add(block, Code::kNoPoints, Severity::kWarning,
                "радиус дуги " + fixed(arc.startRadius) + " меньше " + std::string(kSmallestRadiusText) + ": точек нет", 0, arc.startRadius);
        } else if (!arc.refused && arc.deviationKnown && arc.startRadius >= kPointlessRadius && arc.points == 0 &&
                   chordDistance(arc) > kDeviationLimit) {
            add(block, Code::kNoPoints, Severity::kError,
                "дуга радиуса " + fixed(arc.startRadius) + " не получила ни одной точки", 0, arc.startRadius);
        }
        if (arc.startRadius > kReachLimit) {
            add(block, Code::kOutOfReach, Severity::kWarning, "радиус дуги " + fixed(arc.startRadius) + " больше " + std::string(kReachText),
                0, arc.startRadius);
        }
        if (std::fabs(arc.centreX) > kReachLimit || std::fabs(arc.centreY) > kReachLimit) {
            double far = std::fabs(arc.centreX) > kReachLimit ? arc.centreX : arc.centreY;
            add(block, Code::kOutOfReach, Severity::kWarning, "центр дуги " + fixed(far) + " дальше " + std::string(kReachText), 0, far);
        }
        if (block.skippedArcPoints > 0) {
            add(block, Code::kOutOfReach, Severity::kWarning,
                "дуга выводит " + fixed(block.skippedArcPoints, 0) + " точек, больше " + fixed(job_.arcPointBudget, 0) +
                    ": ее путь не проверен",
                0,
                block.skippedArcPoints);
        }
        if (!arc.refused && block.start.z != block.end.z) {
            add(block, Code::kHelix, Severity::kWarning,
                "в блоке дуги меняется Z (с " + fixed(block.start.z) + " до " + fixed(block.end.z) +
                    "): все точки дуги выводятся на Z" + fixed(block.end.z) +
                    ", винтовая линия становится ступенькой в начале дуги; задайте Z отдельным блоком",
                columnOf(block.read->z().span));
        }
    }

    void checkReach(const BlockReport& block) {
        const Letter axes[] = {Letter::kX, Letter::kY, Letter::kZ};
        double values[] = {block.end.x, block.end.y, block.end.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(values[axis]) > kReachLimit) {
                add(block, Code::kOutOfReach, Severity::kWarning,
                    std::string("координата ") + letterChar(axes[axis]) + " " + fixed(values[axis]) + " больше " +
                        std::string(kReachText) + " по модулю",
                    0,
                    values[axis]);
                return;
            }
        }
    }

    // ---- findings

    void add(const BlockReport& block, Code code, Severity severity, const std::string& text, int column,
             double value = 0) {
        finding_.line = block.line;
        finding_.code = code;
        finding_.severity = severity;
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
        ++(severity == Severity::kError ? result_.errors : severity == Severity::kWarning ? result_.warnings : result_.notes);
        job_.onFinding(finding_);
    }

    const CheckJob& job_;
    CheckResult result_;

    // The block whose records are being written.
    bool cutting_ = true;      // its moves are cuts (not G0 or G90); true between blocks
    bool arcPoints_ = false;   // its points are an arc's
    long gotos_ = 0;
    bool blockCuts_ = false;  // a GOTO/ outside positioning
    bool measurable_ = false;
    ArcDistance distance_;
    ArcCheck arc_;
    const ArcCheck* currentArc_ = nullptr;

    // The path as written.
    double feed_ = 0;
    bool feedReported_ = false;  // no-feed told since the feed last changed
    double lengthAtFeed_ = 0;    // cut at feed_ since it was set
    Position lastPoint_;
    bool hasLastPoint_ = false;
    long centreLine_ = 0;  // where I or J was last read
    long skippedOriginLine_ = 0;  // a move to the origin passed over, not yet followed by a move

    // The text: comments, split lines.
    words::CommentScanner comments_;
    long previousLine_ = 0;
    bool previousEndedLine_ = true;
    bool splitReported_ = false;

    Finding finding_;
};

Checker::Checker(const CheckJob& job) : state_(std::make_unique<State>(job)) {}
Checker::~Checker() = default;
void Checker::typedRecordWritten(const Record& record) { state_->record(record); }
void Checker::blockStarting(const BlockReport& block) { state_->blockStarting(block); }
void Checker::blockConverted(const BlockReport& block) { state_->blockConverted(block); }
CheckResult Checker::finish() { return state_->finish(); }

CheckResult checkProgram(const CheckJob& job) {
    Checker checker(job);
    ConversionJob conversion;
    conversion.input = job.input;
    conversion.inputText = job.inputText;
    conversion.machineNumber = job.machineNumber;
    conversion.toolName = kTool;
    conversion.observer = &checker;
    conversion.arcPointBudget = job.arcPointBudget;
    convert(conversion, job.legacyEdition);
    CheckResult result = checker.finish();
    result.readError = job.input != nullptr && std::ferror(job.input) != 0;
    return result;
}

}  // namespace kvadrix::check
