// What the review page gathers from a conversion: every block and its line,
// the points of its records, and a large program thinned to its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "Conversion.h"
#include "LineDiff.h"
#include "Message.h"
#include "ObservedConversion.h"
#include "Page.h"
#include "Text.h"

namespace kvadrix::test {
namespace {

using plot::PathRecorder;

PathRecorder record(const std::string& program, int machine, plot::PageLimits limits = {}) {
    PathRecorder path(limits);
    convertForObserver(program, machine, false, path);
    return path;
}

// A text with the NUL bytes it holds.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

plot::PageContent pageOf(const std::string& program) {
    plot::PageContent content;
    content.heading = {"P.UP", 1, false};
    content.original.listing = plot::listingText(program);
    content.original.path = record(program, 1);
    return content;
}

// The page's data as the page reads it.
nlohmann::json writtenData(const plot::PageContent& content) {
    char* page = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&page, &size);
    EXPECT_TRUE(plot::writePage(out, content));
    std::fclose(out);
    std::string text(page, size);
    std::free(page);
    std::string_view data = plot::pageData(text);
    EXPECT_EQ(plot::pageDataBytes(content), data.size()) << "the counted size, by which a page is fitted";
    for (std::string_view raw : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
        EXPECT_EQ(std::string_view::npos, data.find(raw)) << "'" << raw << "' would end or break the script";
    }
    return nlohmann::json::parse(data);
}

std::size_t kind(const PathRecorder& path, std::uint8_t which) {
    std::size_t count = 0;
    for (std::uint8_t k : path.pointKinds) count += k == which;
    return count;
}

TEST(PageData, EveryBlockWithItsLinePointsAndRecords) {
    // A feed alone, a move, a G0 move, a quarter arc, a refused whole circle, a comment line.
    PathRecorder path = record("F100\nG1 X10 Y0\nG0 X10 Y10\nG3 X0 Y20 I0 J10\nG2 X0 Y20 I0 J10\n(end)\n", 1);
    ASSERT_EQ(6u, path.lines.size());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i + 1, path.lines[i]);
    // Points: FROM/ of line 2, GOTO/ of line 3, the arc's points and its closing point.
    EXPECT_EQ(0, path.pointEnds[0]);
    EXPECT_EQ(1, path.pointEnds[1]);
    EXPECT_EQ(2, path.pointEnds[2]);
    EXPECT_EQ(path.pointEnds[3], path.pointEnds[5]);
    EXPECT_EQ(path.pointRecords, path.pointKinds.size());
    EXPECT_EQ(1u, kind(path, PathRecorder::kPointClosing));
    EXPECT_EQ(std::size_t(path.pointEnds[3] - path.pointEnds[2] - 1), kind(path, PathRecorder::kPointArc));
    EXPECT_EQ((std::vector<double>{0, 20, 0}), std::vector<double>(path.pointXYZ.end() - 3, path.pointXYZ.end()));
    EXPECT_TRUE(path.flags[2] & PathRecorder::kBlockPositioning);
    EXPECT_TRUE(path.flags[3] & PathRecorder::kBlockArc);
    EXPECT_TRUE(path.flags[4] & PathRecorder::kBlockRefused);
    EXPECT_FALSE(path.flags[5] & PathRecorder::kBlockMoved);
    EXPECT_TRUE(std::isnan(path.feeds[0]) == false && path.feeds[0] == 100);
    ASSERT_EQ(1u, path.circleBlocks.size());
    EXPECT_EQ(3, path.circleBlocks[0]);
    EXPECT_EQ((std::vector<float>{0, 10, 10}), path.circles);
    // The records' text, one a line, block by block.
    EXPECT_EQ("FEDRAT/100.0\n", path.recordText.substr(0, path.recordEnds[0]));
    EXPECT_EQ("FROM/10.000,0.000,0.000\n", path.recordText.substr(path.recordEnds[0], path.recordEnds[1] - path.recordEnds[0]));
    EXPECT_EQ(path.recordEnds[3], path.recordEnds[5]);
    EXPECT_EQ(0.0 + path.pointKinds.size() - 2 + 1, path.recordCounts[3]);  // SURFACE/ and every GOTO/ of the arc
    EXPECT_EQ(0.0, path.thinningStep);
}

// The page reads each block's flags and each point's kind by the meanings
// its data names: each name is the bit the recorder sets for it.
TEST(PageData, TheDataNamesItsFlagBitsAndPointKinds) {
    plot::PageContent page = pageOf("F100\nG1 X10 Y0\nG0 X10 Y10\nG3 X0 Y20 I0 J10\nG2 X0 Y20 I0 J10\n(end)\n");
    nlohmann::json data = writtenData(page);
    const PathRecorder& path = page.original.path;
    auto bit = [&](const char* name) { return data["blockBits"][name].get<int>(); };
    for (const char* name : {"moved", "arc", "refused", "positioning", "thinned", "uncut"}) {
        int value = bit(name);
        EXPECT_TRUE(value > 0 && (value & (value - 1)) == 0 && value < 256) << name << " is one bit of a byte";
    }
    // The feed alone and the comment move nothing.
    for (std::size_t b = 0; b < 6; ++b) EXPECT_EQ(b >= 1 && b <= 4, bool(path.flags[b] & bit("moved"))) << "block " << b;
    EXPECT_TRUE(path.flags[2] & bit("positioning"));
    EXPECT_FALSE(path.flags[1] & bit("positioning"));
    EXPECT_TRUE(path.flags[3] & bit("arc"));
    EXPECT_TRUE(path.flags[4] & bit("refused"));
    EXPECT_EQ(data["pointKinds"]["move"].get<int>(), path.pointKinds[0]);  // FROM/ of line 2
    EXPECT_EQ(data["pointKinds"]["move"].get<int>(), path.pointKinds[1]);  // GOTO/ of line 3
    EXPECT_EQ(data["pointKinds"]["arc"].get<int>(), path.pointKinds[2]);
    EXPECT_EQ(data["pointKinds"]["closing"].get<int>(), path.pointKinds.back());
}

// Arcs of radius 400 and straight moves: thinned, the closing points and
// every straight move stay, and the records' text stops at its limit.
TEST(PageData, ALargeProgramIsThinnedToItsLimits) {
    std::string program;
    for (int i = 0; i < 200; ++i) {
        int y = i * 10;
        program += "G1 X0 Y" + std::to_string(y) + "\nG2 X400 Y" + std::to_string(y + 400) + " I400 J" + std::to_string(y) + "\n";
    }
    PathRecorder full = record(program, 1);
    plot::PageLimits limits{2000, 4096};
    PathRecorder thin = record(program, 1, limits);
    EXPECT_EQ(full.pointRecords, thin.pointRecords);
    EXPECT_GT(full.pointKinds.size(), 4 * limits.points);
    EXPECT_LE(thin.pointKinds.size(), limits.points);
    EXPECT_GT(thin.thinningStep, 0);
    EXPECT_EQ(200u, kind(thin, PathRecorder::kPointClosing));
    EXPECT_EQ(200u, kind(thin, PathRecorder::kPointMove));
    EXPECT_TRUE(thin.flags[1] & PathRecorder::kBlockThinned);
    // Every arc point kept is at least a step from the point kept before it.
    for (std::size_t i = 1; i < thin.pointKinds.size(); ++i) {
        if (thin.pointKinds[i] != PathRecorder::kPointArc) continue;
        double dx = thin.pointXYZ[3 * i] - thin.pointXYZ[3 * i - 3], dy = thin.pointXYZ[3 * i + 1] - thin.pointXYZ[3 * i - 2];
        EXPECT_GE(std::hypot(dx, dy), thin.thinningStep) << i;
    }
    EXPECT_LE(thin.recordText.size(), limits.recordBytes);
    EXPECT_EQ(full.recordText.substr(0, thin.recordText.size()), thin.recordText);
    EXPECT_EQ(full.recordCounts, thin.recordCounts);
}

// The points a page keeps, read plainly from the records: every point widens
// the extents, an arc point nearer than the step to the last one kept is
// left out, and past the limit all of them are thinned, pass after pass.
class PlainThinning final : public BlockObserver {
public:
    explicit PlainThinning(std::size_t limit) : limit_(limit) {}
    void typedRecordWritten(const Record& record) override {
        if (record.kind == Record::Kind::kSurface) inArc_ = true;
        if (record.kind != Record::Kind::kGoto && record.kind != Record::Kind::kFrom) return;
        if (!inArc_) return add(record.point, PathRecorder::kPointMove);
        if (pending_) add(*pending_, PathRecorder::kPointArc);
        pending_ = record.point;
    }
    void blockConverted(const BlockReport&) override {
        if (pending_) add(*pending_, PathRecorder::kPointClosing);
        pending_.reset();
        inArc_ = false;
    }

    std::vector<Position> points;
    std::vector<std::uint8_t> kinds;
    double step = 0;

private:
    static bool near(const Position& a, const Position& b, double step) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) < step * step;
    }
    void add(const Position& point, std::uint8_t kind) {
        if (points.empty()) low_ = high_ = point;
        low_ = {std::min(low_.x, point.x), std::min(low_.y, point.y), 0};
        high_ = {std::max(high_.x, point.x), std::max(high_.y, point.y), 0};
        if (kind == PathRecorder::kPointArc && step > 0 && !points.empty() && near(point, points.back(), step)) return;
        points.push_back(point);
        kinds.push_back(kind);
        if (points.size() > std::max(limit_, next_)) {
            thin(limit_ * 3 / 4);
            next_ = 2 * points.size();
        }
    }
    void thin(std::size_t target) {
        double finest = std::max(high_.x - low_.x, high_.y - low_.y) / 4096;
        while (points.size() > target && std::max(step * 2, finest) > 0) {
            step = std::max(step * 2, finest);
            std::vector<Position> keptPoints;
            std::vector<std::uint8_t> keptKinds;
            for (std::size_t i = 0; i < points.size(); ++i) {
                bool arc = kinds[i] == PathRecorder::kPointArc;
                if (arc && !keptPoints.empty() && near(points[i], keptPoints.back(), step)) continue;
                keptPoints.push_back(points[i]);
                keptKinds.push_back(kinds[i]);
            }
            points.swap(keptPoints);
            kinds.swap(keptKinds);
            if (std::count(kinds.begin(), kinds.end(), PathRecorder::kPointArc) == 0) break;
        }
    }

    std::size_t limit_, next_ = 0;
    bool inArc_ = false;
    std::optional<Position> pending_;
    Position low_, high_;
};

// The recorder's short ways (an arc's points taken inline, a pass over the
// points a block at a time) keep what the plain reading keeps, the step too.
TEST(PageData, ThinsAsAPlainReadingOfTheRecords) {
    // Quarter arcs, each higher and wider, that end nearer the centre than
    // they start: the path's extent is set by arc points, kept or not.
    std::string widening, rows;
    for (double y = 0, radius = 10; y < 1e6; y += 2 * radius, radius *= 1.25) {
        char arc[160];
        std::snprintf(arc, sizeof arc, "G1 X%.3f Y%.3f\nG2 X0 Y%.3f I0 J%.3f\n", -radius, y, y + radius / 2, y);
        widening += arc;
    }
    for (int i = 0; i < 200; ++i) {
        rows += "G1 X0 Y" + std::to_string(i * 10) + "\nG3 X-400 Y" + std::to_string(i * 10 + 400) + " I-400 J" +
                std::to_string(i * 10) + "\n";
    }
    for (const std::string* program : {&widening, &rows}) {
        for (std::size_t limit : {300, 2000}) {
            PathRecorder path = record(*program, 1, {limit, 4096});
            PlainThinning plain(limit);
            convertForObserver(*program, 1, false, plain);
            ASSERT_EQ(plain.kinds, path.pointKinds) << limit;
            for (std::size_t i = 0; i < plain.points.size(); ++i) {
                ASSERT_EQ(plain.points[i].x, path.pointXYZ[3 * i]) << i;
                ASSERT_EQ(plain.points[i].y, path.pointXYZ[3 * i + 1]) << i;
                ASSERT_EQ(plain.points[i].z, path.pointXYZ[3 * i + 2]) << i;
            }
            EXPECT_EQ(plain.step, path.thinningStep);
            EXPECT_GT(path.thinningStep, 0);
        }
    }
}

// The listing holds every byte of every line: a line is cut at LF only, and
// no byte is lost or taken for a line end.
TEST(PageListing, EveryLineKeepsEveryByte) {
    const struct {
        const char* what;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"NUL inside a comment", bytes("G1 X20 (a\0b)\nG1 X30\n"), {"G1 X20 (a\u2400b)", "G1 X30"}},
        {"CR LF line ends", "G1 X1\r\nG1 X2\r\n", {"G1 X1", "G1 X2"}},
        {"a lone CR and a CR CR LF", "G1 X1\rG1 X2\r\r\n", {"G1 X1\u240dG1 X2\u240d"}},
        {"DEL, ESC and a tab", "G1\x7fX1\x1b\tY2\n", {"G1\u2421X1\u241b\tY2"}},
        {"a file that is its own listing, tabs in it", "G1\tX1\n\nG1 X2\n", {"G1\tX1", "", "G1 X2"}},
        {"UTF-8", "(\xd0\xa4\xe2\x82\xac)\n", {"(\xd0\xa4\xe2\x82\xac)"}},
        {"code page 866 and bytes no letter there", "(\x94\xb0\xff)\n", {"(\xd0\xa4\xef\xbf\xbd\xef\xbf\xbd)"}},
        {"a last line without its LF, empty lines", "\n\nM30", {"", "", "M30"}},
        {"the signs JSON and a script escape", "(\"<&>\\ \xe2\x80\xa8)\n", {"(\"<&>\\ \xe2\x80\xa8)"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\n";
        EXPECT_EQ(expected, plot::listingText(c.file)) << c.what;
        EXPECT_EQ(c.lines, writtenData(pageOf(c.file))["original"]["listing"].get<std::vector<std::string>>()) << c.what;
    }
}

// A byte to escape is found wherever it stands in a long line, one alone.
TEST(PageListing, EveryByteToEscapeIsFoundInALongLine) {
    for (std::string sign : {"\"", "\\", "<", ">", "&", "\t", "\xe2\x80\xa8", "\xd0\xa4"}) {
        for (std::size_t at : {0, 15, 16, 17, 31, 38}) {
            std::string line = "G1 X1 Y2 Z3 F100 (A LONG COMMENT LINE)";
            line.insert(at, sign);
            EXPECT_EQ(std::vector<std::string>{line},
                      writtenData(pageOf(line + "\n"))["original"]["listing"].get<std::vector<std::string>>())
                << sign << " at " << at;
        }
    }
}

// A line that holds a NUL keeps the lines after it at their numbers: the
// block of line 3 shows line 3's text.
TEST(PageListing, ANulLineKeepsTheLinesAfterItInPlace) {
    nlohmann::json data = writtenData(pageOf(bytes("G1 X20 (a\0b)\nG1 X30\nG1 Y5\n")))["original"];
    ASSERT_EQ(3u, data["listing"].size());
    EXPECT_EQ("G1 Y5", data["listing"][2]);
    PathRecorder path = record(bytes("G1 X20 (a\0b)\nG1 X30\nG1 Y5\n"), 1);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), path.lines);
}

// An arc that calls for more points than the page's budget is drawn by its
// end point alone, at once, and marked.
TEST(PageData, AnArcPastThePointBudgetIsMarkedNotCut) {
    std::string program = "G1 X200000000000000 Y0\nG2 X0 Y-200000000000000 I0 J0\n";
    PathRecorder path(plot::PageLimits{});
    std::FILE* input = fmemopen(program.data(), program.size(), "r");
    std::FILE* output = std::fopen("/dev/null", "w");
    ConversionJob job;
    job.input = input;
    job.output = output;
    job.machineNumber = 1;
    job.observer = &path;
    job.arcPointBudget = plot::kArcPointBudget;
    convert(job, false);
    std::fclose(input);
    std::fclose(output);
    ASSERT_EQ(2u, path.flags.size());
    EXPECT_TRUE(path.flags[1] & PathRecorder::kBlockUncut);
    EXPECT_EQ((std::vector<std::int32_t>{1}), path.uncutBlocks);
    ASSERT_EQ(1u, path.uncutPoints.size());
    EXPECT_GT(path.uncutPoints[0], plot::kArcPointBudget);
    EXPECT_EQ(0u, kind(path, PathRecorder::kPointArc));
}

// Over the data limit the records' text goes, then arc points are thinned;
// a program whose blocks and straight moves alone are too large does not fit.
TEST(PageData, APageIsFittedUnderItsDataLimit) {
    std::string arcs, moves;
    for (int i = 0; i < 200; ++i) {
        arcs += "G1 X0 Y" + std::to_string(i) + "\nG2 X400 Y" + std::to_string(i + 400) + " I400 J" + std::to_string(i) + "\n";
        moves += "G1 X" + std::to_string(i) + " Y" + std::to_string(i % 7) + "\n";
    }
    plot::PageContent page = pageOf(arcs);
    std::size_t whole = plot::pageDataBytes(page), limit = whole / 3;
    ASSERT_TRUE(plot::fitPage(page, limit));
    EXPECT_TRUE(page.thinnedToFit);
    EXPECT_LE(plot::pageDataBytes(page), limit);
    EXPECT_EQ("", page.original.path.recordText);
    EXPECT_GT(page.original.path.thinningStep, 0);
    EXPECT_EQ(200u, kind(page.original.path, PathRecorder::kPointClosing));
    nlohmann::json data = writtenData(page);
    EXPECT_TRUE(data["thinnedToFit"].get<bool>());

    plot::PageContent straight = pageOf(moves);
    whole = plot::pageDataBytes(straight);
    EXPECT_TRUE(plot::fitPage(straight, whole));
    EXPECT_FALSE(straight.thinnedToFit);
    EXPECT_FALSE(plot::fitPage(straight, whole / 2));
}

// The stretches that differ between a part program and a changed copy of it:
// the copy rebuilt from the original and the stretches is the copy, and no
// fewer lines could have been added and taken away (the longest common
// subsequence, worked out apart).
TEST(CopyOfAProgram, DifferingLinesAreTheFewestEdits) {
    using Lines = std::vector<std::string>;
    auto rebuilt = [](const Lines& original, const Lines& copy, const std::vector<plot::Hunk>& hunks) {
        Lines out;
        std::size_t at = 0;
        for (const plot::Hunk& h : hunks) {
            out.insert(out.end(), original.begin() + long(at), original.begin() + long(h.originalAt));
            out.insert(out.end(), copy.begin() + long(h.copyAt), copy.begin() + long(h.copyAt + h.copy));
            at = h.originalAt + h.original;
        }
        out.insert(out.end(), original.begin() + long(at), original.end());
        return out;
    };
    auto common = [](const Lines& a, const Lines& b) {
        std::vector<std::vector<std::size_t>> best(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = a.size(); i-- > 0;)
            for (std::size_t j = b.size(); j-- > 0;)
                best[i][j] = a[i] == b[j] ? best[i + 1][j + 1] + 1 : std::max(best[i + 1][j], best[i][j + 1]);
        return best[0][0];
    };
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Lines original, copy;
        for (int i = int(random() % 12); i > 0; --i) original.push_back(std::string(1, char('a' + random() % 4)));
        copy = original;
        for (int edits = int(random() % 5); edits > 0; --edits) {
            std::size_t at = copy.empty() ? 0 : random() % (copy.size() + 1);
            if (random() % 2 == 0 && at < copy.size()) copy.erase(copy.begin() + long(at));
            else copy.insert(copy.begin() + long(at), std::string(1, char('a' + random() % 5)));
        }
        std::vector<plot::Hunk> hunks = plot::differingLines(original, copy);
        EXPECT_EQ(copy, rebuilt(original, copy, hunks)) << round;
        std::size_t taken = 0, added = 0;
        for (const plot::Hunk& h : hunks) {
            taken += h.original;
            added += h.copy;
            EXPECT_TRUE(h.original > 0 || h.copy > 0) << round;
        }
        std::size_t kept = common(original, copy);
        EXPECT_EQ(original.size() - kept, taken) << round;
        EXPECT_EQ(copy.size() - kept, added) << round;
    }
    // Past the most edits, what lies between the common start and end is one stretch.
    std::vector<plot::Hunk> one = plot::differingLines({"a", "b", "c", "d", "e"}, {"a", "x", "c", "y", "e"}, 1);
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ(1u, one[0].originalAt);
    EXPECT_EQ(3u, one[0].original);
    EXPECT_EQ(3u, one[0].copy);
}

}  // namespace
}  // namespace kvadrix::test

namespace kvadrix::test {
namespace {

// A machine of known rates: X and Y rapid, Z's left unset; no accelerations.
machine::Machine knownMachine() {
    machine::Machine m;
    m.number = 1;
    m.rapid[machine::kX] = m.rapid[machine::kY] = 6000;
    m.feedLimit = 3000;
    return m;
}

TEST(PageMachine, EachBlockHasItsTimeOrTheValuesItLacks) {
    machine::Machine m = knownMachine();
    plot::MachineRecorder watch(m, true, std::nullopt, std::nullopt);
    convertForObserver("%\nG0 X100\nG1 X130 F600\nG0 Z5\nG1 X140\nG0 X160\nG0 X100 Z0\nM30\n", 1, false, watch);
    // %, the start (FROM/: the tool is there), 60 s/min * 30/600, Z without
    // its rate, 60 * 10/600, 60 * 20/6000, Z again, M30
    ASSERT_EQ(8u, watch.times.size());
    std::vector<double> expected = {0, 0, 3, NAN, 1, 0.2, NAN, 0};
    for (std::size_t b = 0; b < expected.size(); ++b) {
        if (std::isnan(expected[b])) {
            EXPECT_TRUE(std::isnan(watch.times[b])) << "block " << b;
            ASSERT_EQ(1, watch.gaps[b]) << "block " << b;
        } else {
            EXPECT_NEAR(expected[b], watch.times[b], 1e-6) << "block " << b;
            EXPECT_EQ(0, watch.gaps[b]) << "block " << b;
        }
    }
    EXPECT_EQ(std::vector<std::string>{machine::describe(machine::missingAxisValue(machine::Needed::kRapid, 1, machine::kZ))},
              watch.gapTexts);

    plot::PageContent content = pageOf("%\nG0 X100\nM30\n");
    content.machine = &watch;
    EXPECT_TRUE(writtenData(content)["machineTime"].is_null()) << "no times without a profile";
    content.profileName = "machines.toml";
    nlohmann::json data = writtenData(content);
    EXPECT_EQ("machines.toml", data["machineTime"]["profile"]);
    EXPECT_EQ(watch.gapTexts, data["machineTime"]["gapTexts"].get<std::vector<std::string>>());
    EXPECT_EQ((8 * 4 + 2) / 3 * 4, data["machineTime"]["times"].get<std::string>().size());
    EXPECT_TRUE(data["stock"].is_null());
    EXPECT_TRUE(writtenData(pageOf("G1 X1\n")).contains("stock")) << "every page names both, null without them";
}

TEST(PageMachine, APlungeCutsAHoleOfTheToolsDiameter) {
    machine::Machine m = knownMachine();
    machine::Box box{{0, -20, -10}, {60, 20, 0}};
    struct Case {
        const char* shape;
        machine::Cutter cutter;
        double depthAtRim;  // below the top, a cell's width inside the rim
    } cases[] = {{"flat", {5, 0}, 4}, {"ball", {5, 5}, 0}};
    for (const Case& c : cases) {
        plot::MachineRecorder watch(m, false, box, plot::StockTool{"T1", c.cutter, c.shape});
        convertForObserver("%\nG0 X30 Y0 Z5\nG1 Z-4 F100\nG0 Z5\nM30\n", 1, false, watch);
        watch.finishStock();
        ASSERT_TRUE(watch.field) << c.shape;
        const machine::HeightField& field = *watch.field;
        EXPECT_LE(field.columns() * field.rows(), plot::kStockCellLimit);
        // Every cell whose centre lies within the radius is lowered, none outside it.
        for (std::size_t row = 0; row < field.rows(); ++row) {
            for (std::size_t column = 0; column < field.columns(); ++column) {
                double off = std::hypot(field.centreX(column) - 30, field.centreY(row));
                double h = watch.heights[row * field.columns() + column];
                if (off > 5) {
                    EXPECT_EQ(0, h) << c.shape << " at " << off;
                } else if (off < 5 - field.step()) {
                    EXPECT_LT(h, -c.depthAtRim + 0.5) << c.shape << " at " << off;
                }
            }
        }
        double volume = c.cutter.cornerRadius == 0 ? M_PI * 25 * 4 : M_PI * 25 * 4 - M_PI * 125 / 3;  // ball: a cylinder less the cap left
        EXPECT_NEAR(volume, field.removedVolume(), volume * 0.02) << c.shape;

        plot::PageContent content = pageOf("G1 X1\n");
        content.machine = &watch;
        nlohmann::json stock = writtenData(content)["stock"];
        EXPECT_EQ(10, stock["toolDiameter"]) << c.shape;
        EXPECT_EQ(c.shape, stock["toolShape"]);
        EXPECT_EQ(field.step(), stock["step"]);
        EXPECT_EQ(field.columns(), stock["columns"]);
        EXPECT_EQ((field.columns() * field.rows() * 4 + 2) / 3 * 4, stock["heights"].get<std::string>().size());
        EXPECT_NEAR(field.removedVolume(), stock["removed"].get<double>(), 1e-9);
    }
}

// The grid comes from the stock box alone, however long the program, and
// each move cuts it as it comes: the same heights as the field cut along
// the program's moves one after the other.
TEST(PageMachine, TheGridIsTheStocksAndEveryMoveCutsIt) {
    machine::Machine m = knownMachine();
    machine::Box box{{0, 0, -10}, {100, 100, 0}};
    const machine::Cutter cutter{0.5, 0.5};
    std::string program = "%\nG0 X0 Y0 Z1\nG1 Z-1 F500\n";
    std::vector<Position> points = {{0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 200; ++i) {
        double x = i % 2 ? 0 : 100, y = i % 100, z = -1 - (i % 7) * 0.5;
        program += "G1 X" + shortestText(x) + " Y" + shortestText(y) + " Z" + shortestText(z) + "\n";
        points.push_back({x, y, z});
    }
    program += "M30\n";
    auto watched = [&](const std::string& text) {
        auto watch = std::make_unique<plot::MachineRecorder>(m, false, box, plot::StockTool{"", cutter, "ball"});
        convertForObserver(text, 1, false, *watch);
        watch->finishStock();
        return watch;
    };
    auto shortOne = watched("%\nG0 X0 Y0 Z1\nG1 Z-1 F500\nG1 X100\nM30\n");
    auto longOne = watched(program);
    EXPECT_EQ(0.1, shortOne->field->step());
    EXPECT_EQ(0.1, longOne->field->step());

    machine::HeightField field(box, plot::kStockCellLimit);
    for (std::size_t i = 1; i < points.size(); ++i) {
        machine::Move move;
        move.path = {points[i - 1], points[i]};
        field.cut(move, cutter);
    }
    std::size_t differing = 0;
    for (std::size_t row = 0; row < field.rows(); ++row)
        for (std::size_t column = 0; column < field.columns(); ++column)
            differing += longOne->heights[row * field.columns() + column] != float(field.height(column, row));
    EXPECT_EQ(0u, differing);
    EXPECT_EQ(field.removedVolume(), longOne->field->removedVolume());
}

// A ball far wider than the stock, each move a little deeper: the sweep's
// work passes its bound and the grid is made coarser; the page states the
// grid it ends with, its heights that grid's.
TEST(PageMachine, AToolWiderThanTheStockLeavesTheCoarserGridOnThePage) {
    machine::Machine m = knownMachine();
    machine::Box box{{0, 0, -10}, {205, 205, 0}};  // 410 by 410 cells of 0.5
    std::string program = "%\nG0 X0 Y0 Z1\n";
    for (int i = 0; i < 400; ++i) {
        program += "G1 X" + std::string(i % 2 ? "0" : "205") + " Y" + std::to_string(i % 205) + " Z-" + shortestText(0.01 * (i + 1)) +
                   " F500\n";
    }
    program += "M30\n";
    plot::MachineRecorder watch(m, false, box, plot::StockTool{"", {1000, 1000}, "ball"});
    convertForObserver(program, 1, false, watch);
    watch.finishStock();
    const machine::HeightField& field = *watch.field;
    ASSERT_GE(field.coarsenings(), 1u);
    EXPECT_DOUBLE_EQ(0.5 * double(std::size_t(1) << field.coarsenings()), field.step());
    ASSERT_EQ(field.columns() * field.rows(), watch.heights.size());
    for (std::size_t row = 0; row < field.rows(); ++row)
        for (std::size_t column = 0; column < field.columns(); ++column)
            ASSERT_EQ(float(field.height(column, row)), watch.heights[row * field.columns() + column]);

    plot::PageContent content = pageOf("G1 X1\n");
    content.machine = &watch;
    nlohmann::json stock = writtenData(content)["stock"];
    EXPECT_EQ(field.step(), stock["step"]);
    EXPECT_EQ(field.columns(), stock["columns"]);
    EXPECT_EQ(field.rows(), stock["rows"]);
    EXPECT_EQ((field.columns() * field.rows() * 4 + 2) / 3 * 4, stock["heights"].get<std::string>().size());
    EXPECT_NEAR(field.removedVolume(), stock["removed"].get<double>(), 1e-9);
}

}  // namespace
}  // namespace kvadrix::test
