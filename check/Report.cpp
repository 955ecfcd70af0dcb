/*
 * Turns the findings and figures of a check into console text, JSON and SARIF, and decides which
 * findings pass the user's choice. Option values go through takeChoiceOption into a FindingChoice,
 * whose shows() is then asked about a finding; the builders below do not filter anything
 * themselves. The JSON builders pass measured values through figure(), so they share one rounding
 * and one way of saying "no value". The SARIF parts belong together: a result points to its rule
 * by position in the array that sarifRules builds.
 */
#include "Report.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Encoding.h"
#include "MachineOptions.h"
#include "Message.h"

namespace kvadrix::check {

// An empty `selected` lets every code through, while a code in both lists is hidden, because
// `ignored` is tested on its own. The comparison needs Severity's values to grow from worse to
// milder: with `mildest` at kWarning, errors and warnings pass and notes do not.
bool FindingChoice::shows(const Finding& finding) const {
    auto named = [&](const std::vector<Code>& codes) {
        return std::find(codes.begin(), codes.end(), finding.code) != codes.end();
    };
    return (selected.empty() || named(selected)) && !named(ignored) && finding.severity <= mildest;
}

bool readCodes(std::string_view names, std::vector<Code>& codes, std::string& unknown) {
    // The bound is <= so that the end of the text still counts as a name: "a," gives "a" and then
    // an empty name at start 2, which is looked up like any other. For "a,b" the second comma
    // search finds nothing, min() turns that into 3, start becomes 4 and the loop ends.
    for (std::size_t start = 0; start <= names.size();) {
        std::size_t comma = std::min(names.find(',', start), names.size());
        std::string_view name = names.substr(start, comma - start);
        auto code = std::find_if(std::begin(kAllCodes), std::end(kAllCodes), [&](Code c) { return name == codeName(c); });
        if (code == std::end(kAllCodes)) {
            // Codes read before the unknown name stay in `codes`; a caller that goes on after
            // false has a partly filled list.
            unknown = name;
            return false;
        }
        codes.push_back(*code);
        start = comma + 1;
    }
    return true;
}

void addChoiceOptions(std::vector<OwnOption>& options) {
    options.push_back({"select", true, kSelectOption});
    options.push_back({"ignore", true, kIgnoreOption});
    options.push_back({"severity", true, kSeverityOption});
}

bool isChoiceOption(int key) { return key == kSelectOption || key == kIgnoreOption || key == kSeverityOption; }

// Any key other than --severity and --select is taken as --ignore, so the caller has to ask
// isChoiceOption first. Repeated --select or --ignore options add to their lists, since readCodes
// appends, while a later --severity replaces the earlier one.
int takeChoiceOption(const char* program, int key, const char* value, FindingChoice& choice) {
    if (key == kSeverityOption) {
        if (readSeverity(value, choice.mildest)) return -1;
        return usageError(program, std::string("степень - error, warning или note, а не '") + value + "'");
    }
    std::string unknown;
    if (readCodes(value, key == kSelectOption ? choice.selected : choice.ignored, unknown)) return -1;
    return usageError(program, "неизвестный код замечания '" + unknown + "' (коды - в kvadrix-check --help)");
}

// Compares with severityName, so the words accepted here are the ones the output prints.
// `severity` keeps its value when nothing matches.
bool readSeverity(std::string_view name, Severity& severity) {
    for (Severity each : {Severity::kError, Severity::kWarning, Severity::kNote}) {
        if (name == severityName(each)) {
            severity = each;
            return true;
        }
    }
    return false;
}

namespace {

std::string fixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign, the point, three decimals
    // and the terminator that is 315 characters, so the 2 or 3 decimals used here always fit.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A figure to 0.001, as a JSON number (null when it is not finite).
nlohmann::ordered_json figure(double value) {
    // JSON has no notation for infinity or NaN. The rounding below takes 12.34567 to 12346 and
    // then to 12.346.
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 1000) / 1000;
}

nlohmann::ordered_json position(const Position& p) { return {figure(p.x), figure(p.y), figure(p.z)}; }

nlohmann::ordered_json seconds(const machine::TimeSum& sum) {
    return sum.seconds ? figure(*sum.seconds) : nlohmann::ordered_json(nullptr);
}

// The values the time lacks, the sections' safe Z included.
std::vector<machine::Missing> timeMissing(const Stats& stats) {
    // Works on a copy, so that adding the sections' value leaves the statistics as they were.
    std::vector<machine::Missing> missing = stats.machineTime.missing;
    if (stats.machineTime.sectionsMissing) machine::addMissing(missing, *stats.machineTime.sectionsMissing);
    return missing;
}

nlohmann::ordered_json machineTimeJson(const Stats& stats) {
    const machine::MachiningTime& time = stats.machineTime;
    // Started as explicit arrays so that an empty list is written as [] and not as null.
    nlohmann::ordered_json tools = nlohmann::ordered_json::array(), feeds = nlohmann::ordered_json::array(),
                           sections = nlohmann::ordered_json::array(), missing = nlohmann::ordered_json::array();
    for (const machine::ToolTime& tool : time.tools) tools.push_back({{"tool", tool.tool}, {"seconds", seconds(tool.time)}});
    for (const machine::FeedTime& feed : time.feeds) feeds.push_back({{"feed", figure(feed.feed)}, {"seconds", seconds(feed.time)}});
    // time.sections and stats.sectionLines run in parallel: section k takes its line range from
    // entry k, so there must be at least as many ranges as sections.
    for (std::size_t k = 0; k < time.sections.size(); ++k) {
        sections.push_back({{"firstLine", stats.sectionLines[k].first}, {"lastLine", stats.sectionLines[k].last},
                            {"seconds", seconds(time.sections[k].time)}});
    }
    for (const machine::Missing& value : timeMissing(stats)) missing.push_back(machine::describe(value));
    return {{"seconds", seconds(time.total)}, {"positioningSeconds", seconds(time.positioning)}, {"tools", tools},
            {"feeds", feeds}, {"sections", sections}, {"missing", missing}};
}

// Reads the optional without a test, so callers check `seconds` first. 90 seconds come out as
// 1.50.
std::string minutes(const machine::TimeSum& sum) { return fixed(*sum.seconds / 60, 2) + " мин"; }

// The --stats lines of the time on the machine: each figure whose values are
// set, and one line naming the values the rest lack.
std::string machineTimeText(const std::string& name, const Stats& stats) {
    const machine::MachiningTime& time = stats.machineTime;
    std::string out;
    if (time.total.seconds) {
        out += name + ": время на станке " + minutes(time.total);
        if (time.positioning.seconds) out += ", из них позиционирование " + minutes(time.positioning);
        out += "\n";
    }
    for (const machine::ToolTime& tool : time.tools) {
        // A tool with an empty name gets no line here, though machineTimeJson still lists it.
        if (!tool.tool.empty() && tool.time.seconds) out += name + ": инструмент " + tool.tool + " " + minutes(tool.time) + "\n";
    }
    std::string feeds;
    for (const machine::FeedTime& feed : time.feeds) {
        if (feed.time.seconds) feeds += (feeds.empty() ? "" : ", ") + ("F" + shortestText(feed.feed)) + " " + minutes(feed.time);
    }
    if (!feeds.empty()) out += name + ": по подачам " + feeds + "\n";
    std::string sections;
    for (std::size_t k = 0; k < time.sections.size(); ++k) {
        // A section without a time is passed over, but k still counts it, so the ranges printed
        // for the others stay right.
        if (!time.sections[k].time.seconds) continue;
        sections += (sections.empty() ? "" : ", ") + std::string("строки ") + std::to_string(stats.sectionLines[k].first) + "-" +
                    std::to_string(stats.sectionLines[k].last) + " " + minutes(time.sections[k].time);
    }
    if (!sections.empty()) out += name + ": по участкам между отводами на безопасную высоту: " + sections + "\n";
    std::string missing;
    for (const machine::Missing& value : timeMissing(stats)) missing += (missing.empty() ? "" : ", ") + machine::describe(value);
    if (!missing.empty()) {
        // The wording depends on the total: when it is known, only the time by sections is said to
        // be uncounted; otherwise the whole machine time is.
        out += name + (time.total.seconds ? ": не посчитано время по участкам: " : ": время на станке не посчитано: ") + missing + "\n";
    }
    return out;
}

}  // namespace

std::string warningLine(const Finding& finding) {
    return ":" + std::to_string(finding.line) + ":" + std::to_string(std::max(finding.column, 1)) + ": " +
           severityName(finding.severity) + ": " + finding.text + " [" + codeName(finding.code) + "]\n";
}

// Angles are held in radians and written in degrees: a sweep of pi/2 becomes 90. The deviation is
// null unless it was really determined, so that an unknown one is not taken for a perfect 0.
nlohmann::ordered_json arcJson(const ArcCheck& arc) {
    return {
        {"start", position(arc.start)},
        {"end", position(arc.end)},
        {"centre", {figure(arc.centreX), figure(arc.centreY)}},
        {"startRadius", figure(arc.startRadius)},
        {"endRadius", figure(arc.endRadius)},
        {"direction", arc.clockwise ? "G2" : "G3"},
        {"sweepDegrees", figure(arc.sweep * 180 / 3.141592653589793)},
        {"refused", arc.refused},
        {"points", arc.points},
        {"deviation", arc.deviationKnown ? figure(arc.deviation) : nlohmann::ordered_json(nullptr)},
    };
}

nlohmann::ordered_json findingJson(std::string_view file, const Finding& finding) {
    // Text that comes from the program or the file name goes through toUtf8 because the JSON
    // library by default throws on ill-formed UTF-8 when the object is written out.
    nlohmann::ordered_json json = {
        {"file", encoding::toUtf8(file)},
        {"line", finding.line},
        {"column", finding.column},
        {"code", codeName(finding.code)},
        {"severity", severityName(finding.severity)},
        {"text", encoding::toUtf8(finding.text)},
        {"block", encoding::toUtf8(finding.block)},
        {"value", figure(finding.value)},
    };
    if (finding.arc) json["arc"] = arcJson(*finding.arc);
    if (finding.moreLines > 0) {
        json["moreLines"] = finding.moreLines;
        json["moreAt"] = finding.moreAt;
    }
    // The first push_back turns the absent key into an array, so a finding without fixes has no
    // "fixes" key at all. The same holds for "arc" and the "more" keys: readers must expect them
    // to be missing.
    for (const FindingFix& fix : finding.fixes) {
        json["fixes"].push_back({{"description", encoding::toUtf8(fix.description)},
                                 {"line", fix.line},
                                 {"text", encoding::toUtf8(fix.text)}});
    }
    return json;
}

nlohmann::ordered_json statsJson(const Stats& stats) {
    nlohmann::ordered_json json = {
        {"blocks", stats.blocks},
        {"records", {{"FEDRAT", stats.feedRecords}, {"FROM", stats.fromRecords}, {"GOTO", stats.gotoRecords},
                     {"SURFACE", stats.surfaceRecords}, {"other", stats.otherRecords}}},
        {"cuttingLength", figure(stats.cuttingLength)},
        {"positioningLength", figure(stats.positioningLength)},
        {"cuttingMinutes", figure(stats.cuttingMinutes)},
        {"lengthWithoutFeed", figure(stats.lengthWithoutFeed)},
    };
    // Both keys are present either way; null tells a program without points from one whose points
    // all lie at zero.
    if (stats.hasExtent) {
        json["minimum"] = position(stats.minimum);
        json["maximum"] = position(stats.maximum);
    } else {
        json["minimum"] = json["maximum"] = nullptr;
    }
    if (stats.timed) json["machineTime"] = machineTimeJson(stats);
    return json;
}

std::string statsText(std::string_view file, const Stats& stats) {
    std::string name(file), out;
    out += name + ": блоков " + std::to_string(stats.blocks) + "; записей FEDRAT/ " + std::to_string(stats.feedRecords) +
           ", FROM/ " + std::to_string(stats.fromRecords) + ", GOTO/ " + std::to_string(stats.gotoRecords) +
           ", SURFACE/ " + std::to_string(stats.surfaceRecords) + "\n";
    if (stats.hasExtent) {
        out += name + ": X от " + fixed(stats.minimum.x, 3) + " до " + fixed(stats.maximum.x, 3) + ", Y от " +
               fixed(stats.minimum.y, 3) + " до " + fixed(stats.maximum.y, 3) + ", Z от " + fixed(stats.minimum.z, 3) +
               " до " + fixed(stats.maximum.z, 3) + "\n";
    } else {
        out += name + ": точек нет\n";
    }
    out += name + ": рабочие ходы " + fixed(stats.cuttingLength, 3) + ", время " + fixed(stats.cuttingMinutes, 2) +
           " мин";
    // This length is a part of the cutting length printed just before, not an addition to it.
    if (stats.lengthWithoutFeed > 0) out += " (из них " + fixed(stats.lengthWithoutFeed, 3) + " без подачи F)";
    out += "; позиционирование (G0, G90) " + fixed(stats.positioningLength, 3) + "\n";
    if (stats.timed) out += machineTimeText(name, stats);
    return out;
}

namespace {

// A file name as a URI reference: an absolute name as a file URI, a
// relative one as a relative reference; every byte but the unreserved
// characters and '/' percent-encoded, so any name makes a valid URI.
std::string fileUri(std::string_view name) {
    std::string uri = !name.empty() && name.front() == '/' ? "file://" : "";
    for (char c : name) {
        // isalnum is undefined for negative values, and a signed char above 127 would be widened
        // to more than two hex digits.
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("-._~/", c) != nullptr) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

}  // namespace

nlohmann::ordered_json sarifRules() {
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    // The order of kAllCodes becomes the order of the rules, which sarifResult relies on.
    for (Code code : kAllCodes) {
        rules.push_back({
            {"id", codeName(code)},
            {"shortDescription", {{"text", codeHelp(code)}}},
            {"help", {{"text", std::string(codeHelp(code)) + " Подробно: man kvadrix-check."}}},
        });
    }
    return rules;
}

nlohmann::ordered_json sarifResult(std::string_view file, const Finding& finding) {
    // SARIF counts lines and columns from 1, so a finding about a whole block, with no column of
    // its own, is placed at column 1.
    nlohmann::ordered_json region = {
        {"startLine", std::max(finding.line, 1L)},
        {"startColumn", std::max(finding.column, 1)},
        {"snippet", {{"text", encoding::toUtf8(finding.block)}}},
    };
    // ruleIndex is the enum value itself; if kAllCodes and Code differed in order, results would
    // point to another code's rule. The extra braces around physicalLocation make "locations" an
    // array of one object, and with one pair fewer it would be a plain object.
    nlohmann::ordered_json result = {
        {"ruleId", codeName(finding.code)},
        {"ruleIndex", int(finding.code)},
        {"level", severityName(finding.severity)},
        {"message", {{"text", encoding::toUtf8(finding.text)}}},
        {"locations",
         {{{"physicalLocation", {{"artifactLocation", {{"uri", fileUri(file)}}}, {"region", region}}}}}},
    };
    // Each change that would answer it: the line's whole text replaced.
    for (const FindingFix& fix : finding.fixes) {
        nlohmann::ordered_json replacement = {{"deletedRegion", {{"startLine", fix.line}}},
                                              {"insertedContent", {{"text", encoding::toUtf8(fix.text)}}}};
        result["fixes"].push_back(
            {{"description", {{"text", encoding::toUtf8(fix.description)}}},
             {"artifactChanges", {{{"artifactLocation", {{"uri", fileUri(file)}}}, {"replacements", {replacement}}}}}});
    }
    // The other lines of a finding told for several at once.
    for (long line : finding.moreAt) {
        // Created by the first push, so a finding for a single line carries no relatedLocations.
        result["relatedLocations"].push_back(
            {{"physicalLocation", {{"artifactLocation", {{"uri", fileUri(file)}}}, {"region", {{"startLine", line}}}}}});
    }
    return result;
}

// The message shows the name as UTF-8, while the URI encodes its original bytes, so that it still
// leads to the file when the name is in another encoding. `failure` is inserted unconverted and
// has to be UTF-8 already.
nlohmann::ordered_json sarifNotification(std::string_view file, const std::string& failure) {
    return {
        {"level", "error"},
        {"message", {{"text", encoding::toUtf8(file) + ": не удалось прочитать: " + failure}}},
        {"locations", {{{"physicalLocation", {{"artifactLocation", {{"uri", fileUri(file)}}}}}}}},
    };
}

}  // namespace kvadrix::check
