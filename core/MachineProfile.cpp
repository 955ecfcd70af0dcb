// The machine profile: its TOML file read into the typed profile, every key
// checked, and what a figure lacks said in Russian.
#include "MachineProfile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>

#include "InputFile.h"
#include "Message.h"
#include "Platform.h"
#include "Texts.h"

namespace kvadrix::machine {

namespace {

// A file of machines is small: a larger one is no such file.
constexpr std::size_t kProfileSizeLimit = std::size_t(1) << 20;

// Where a profile lives in a settings folder.
constexpr char kProfileFolder[] = "kvadrix";
constexpr char kProfileFile[] = "machines.toml";

// --- keys as the file writes them

// A key as it stands in a dotted name: bare when it can be, else quoted.
std::string keyText(std::string_view key) {
    // Only ASCII letters, digits, "_" and "-" may stand bare. A tool key such as T 1 comes out as
    // "T 1" in quotes, and a quote or backslash inside a quoted key gets a backslash before it.
    bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (bare) return std::string(key);
    std::string quoted = "\"";
    for (char c : key) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string keyPath(const std::string& prefix, std::string_view key) { return prefix + "." + keyText(key); }

std::string machinePrefix(int number) { return "machine." + std::to_string(number); }

// `axis` indexes kAxisKeys directly, so it has to be from 0 to kAxes - 1.
std::string axisKey(int axis) { return std::string(1, kAxisKeys[axis]); }

// --- why a file cannot be used: one code, one text

enum class Fault {
    // A new code needs a row in kFaultTexts as well: report() finds the text by searching that
    // table and prints an empty one for a code without a row.
    kSyntax,
    kUnknownKey,
    kUnknownMachine,
    kNotATable,
    kNotANumber,
    kNotAString,
    kNotPositive,
    kMinAboveMax,
    kUnknownShape,
    kCornerTooLarge,
    kCornerNotCorner,
    kStockSideMissing,
    kStockEmpty,
};

// The number and order of a text's %s must match the `values` given where the fault is made,
// because report() fills them in by position.
struct FaultText {
    Fault fault;
    const char* text;
};
constexpr FaultText kFaultTexts[] = {
    {Fault::kSyntax, texts::kProfileSyntax},
    {Fault::kUnknownKey, texts::kProfileUnknownKey},
    {Fault::kUnknownMachine, texts::kProfileUnknownMachine},
    {Fault::kNotATable, texts::kProfileNotATable},
    {Fault::kNotANumber, texts::kProfileNotANumber},
    {Fault::kNotAString, texts::kProfileNotAString},
    {Fault::kNotPositive, texts::kProfileNotPositive},
    {Fault::kMinAboveMax, texts::kProfileMinAboveMax},
    {Fault::kUnknownShape, texts::kProfileUnknownShape},
    {Fault::kCornerTooLarge, texts::kProfileCornerTooLarge},
    {Fault::kCornerNotCorner, texts::kProfileCornerNotCorner},
    {Fault::kStockSideMissing, texts::kProfileStockSideMissing},
    {Fault::kStockEmpty, texts::kProfileStockEmpty},
};

// What stopped the reading. The readers return it as an Outcome, where an empty one means success,
// so `if (auto bad = ...) return bad;` hands the first fault up unchanged.
struct ReadFault {
    Fault fault;
    long line = 0;                    // 0: the file as a whole
    std::vector<std::string> values;  // for the text's %s, in order
};
using Outcome = std::optional<ReadFault>;

long lineOf(const toml::source_region& region) { return long(region.begin.line); }

std::string report(const std::string& fileName, const ReadFault& fault) {
    const char* text = "";
    for (const FaultText& row : kFaultTexts)
        if (row.fault == fault.fault) text = row.text;
    std::string where = fault.line > 0 ? fileName + ":" + std::to_string(fault.line) : fileName;
    return where + ": " + filledText(text, fault.values);
}

// Points at the key rather than at its value, since the key is what is wrong.
ReadFault unknownKey(const toml::key& key, const std::string& name) {
    return {Fault::kUnknownKey, lineOf(key.source()), {name}};
}

// --- values

enum Sign { kAnySign, kPositive };

// Accepts TOML integers and floats alike, but not a number written as a string. TOML also has inf
// and nan, which the finite test refuses as no number. `value` is written only on success, and
// kAnySign lets zero and negative numbers through.
Outcome readNumber(const toml::node& node, const std::string& name, Sign sign, std::optional<double>& value) {
    std::optional<double> number = node.is_number() ? node.value<double>() : std::nullopt;
    if (!number || !std::isfinite(*number)) return ReadFault{Fault::kNotANumber, lineOf(node.source()), {name}};
    if (sign == kPositive && !(*number > 0)) {
        return ReadFault{Fault::kNotPositive, lineOf(node.source()), {name, shortestText(*number)}};
    }
    value = number;
    return std::nullopt;
}

// Returns null exactly when it sets `fault`, so a caller has to test the fault before it uses the
// pointer. On success `fault` is not touched, so it must be passed in empty.
const toml::table* tableOf(const toml::node& node, const std::string& name, Outcome& fault) {
    if (!node.is_table()) fault = ReadFault{Fault::kNotATable, lineOf(node.source()), {name}};
    return node.as_table();
}

// The one list of shape names, used for the profile's `shape`, for shapeNamed and for shapeName.
// Names are compared exactly, so "Ball" is unknown.
struct ShapeName {
    std::string_view name;
    ToolShape shape;
};
constexpr ShapeName kShapeNames[] = {
    {"flat", ToolShape::kFlat},
    {"ball", ToolShape::kBall},
    {"corner", ToolShape::kCorner},
};

}  // namespace

std::optional<ToolShape> shapeNamed(std::string_view name) {
    for (const ShapeName& row : kShapeNames)
        if (row.name == name) return row.shape;
    return std::nullopt;
}

// The view is of a string literal and so stays valid; it is empty for a value that has no row.
std::string_view shapeName(ToolShape shape) {
    for (const ShapeName& row : kShapeNames)
        if (row.shape == shape) return row.name;
    return {};
}

namespace {

Outcome readShape(const toml::node& node, const std::string& name, std::optional<ToolShape>& shape) {
    if (!node.is_string()) return ReadFault{Fault::kNotAString, lineOf(node.source()), {name}};
    std::string_view text = node.value<std::string_view>().value_or("");
    for (const ShapeName& row : kShapeNames) {
        if (row.name == text) {
            shape = row.shape;
            return std::nullopt;
        }
    }
    // The text is copied because `text` only views the parsed document, which is gone by the time
    // parseProfile reports the fault.
    return ReadFault{Fault::kUnknownShape, lineOf(node.source()), {name, std::string(text)}};
}

// --- the tables of a machine

// A table of one number per axis (rapid, acceleration), each above zero.
Outcome readPerAxis(const toml::node& node, const std::string& name, std::array<std::optional<double>, kAxes>& values) {
    Outcome fault;
    const toml::table* table = tableOf(node, name, fault);
    if (fault) return fault;
    for (auto&& [key, value] : *table) {
        std::string path = keyPath(name, key.str());
        // The position of the letter in kAxisKeys is the axis index. The size test below is needed
        // because find also matches an empty key, at 0, and a run of several letters.
        auto axis = std::string_view(kAxisKeys).find(key.str());
        if (key.str().size() != 1 || axis == std::string_view::npos) return unknownKey(key, path);
        if (auto bad = readNumber(value, path, kPositive, values[axis])) return bad;
    }
    return std::nullopt;
}

Outcome checkRange(const toml::table& table, const std::string& name, int axis, const Range& range) {
    // A range with one end unset has nothing to compare. Equal ends pass here; readStock refuses
    // them for a stock.
    if (!range.min || !range.max || *range.min <= *range.max) return std::nullopt;
    std::string minKey = keyPath(name, axisKey(axis) + "_min"), maxKey = keyPath(name, axisKey(axis) + "_max");
    // get() finds the key because the minimum can only have been set from this table, and the test
    // above has seen that it is set.
    long line = lineOf(table.get(axisKey(axis) + "_min")->source());
    return ReadFault{Fault::kMinAboveMax, line, {minKey, shortestText(*range.min), maxKey, shortestText(*range.max)}};
}

// The travel: x_min, x_max and so on, any numbers, no minimum above its maximum.
Outcome readTravel(const toml::node& node, const std::string& name, std::array<Range, kAxes>& travel) {
    Outcome fault;
    const toml::table* table = tableOf(node, name, fault);
    if (fault) return fault;
    for (auto&& [key, value] : *table) {
        std::string path = keyPath(name, key.str());
        std::optional<double>* target = nullptr;
        // Each key is compared with both names of each axis; one that matches none leaves `target`
        // null and is refused as unknown.
        for (int axis = 0; axis < kAxes; ++axis) {
            if (key.str() == axisKey(axis) + "_min") target = &travel[axis].min;
            if (key.str() == axisKey(axis) + "_max") target = &travel[axis].max;
        }
        if (target == nullptr) return unknownKey(key, path);
        if (auto bad = readNumber(value, path, kAnySign, *target)) return bad;
    }
    // Has to wait until all keys are read: toml++ keeps a table's keys sorted, so x_max arrives
    // before x_min and a check inside the loop would see half a range.
    for (int axis = 0; axis < kAxes; ++axis)
        if (auto bad = checkRange(*table, name, axis, travel[axis])) return bad;
    return std::nullopt;
}

// The stock: the same six keys as the travel, all of them, each minimum
// below its maximum; an empty table (the template's) sets none.
Outcome readStock(const toml::node& node, const std::string& name, std::optional<Box>& stock) {
    std::array<Range, kAxes> sides;
    // Reading the sides as a travel brings its checks along: unknown keys, values that are no
    // numbers and a minimum above its maximum are refused before the steps below.
    if (auto bad = readTravel(node, name, sides)) return bad;
    // The node is known to be a table here, as readTravel has refused anything else.
    const toml::table& table = *node.as_table();
    if (table.empty()) return std::nullopt;
    Box box;
    for (int axis = 0; axis < kAxes; ++axis) {
        for (bool max : {false, true}) {
            std::string key = axisKey(axis) + (max ? "_max" : "_min");
            // A missing key has no line of its own, so the fault carries the table's. With only
            // x_min given, the minimum of X passes and x_max is the side named.
            if (!(max ? sides[axis].max : sides[axis].min)) {
                return ReadFault{Fault::kStockSideMissing, lineOf(table.source()), {name, keyPath(name, key)}};
            }
        }
        box.min[axis] = *sides[axis].min;
        box.max[axis] = *sides[axis].max;
        // After readTravel only equal ends can fail this: x_min = 10 with x_max = 10 is a valid
        // travel but a stock without thickness.
        if (!(box.min[axis] < box.max[axis])) {
            std::string minKey = keyPath(name, axisKey(axis) + "_min"), maxKey = keyPath(name, axisKey(axis) + "_max");
            return ReadFault{Fault::kStockEmpty, lineOf(table.get(axisKey(axis) + "_min")->source()),
                             {minKey, shortestText(box.min[axis]), maxKey, shortestText(box.max[axis])}};
        }
    }
    // Set only once all the axes have passed, so a fault never leaves a box filled in part.
    stock = box;
    return std::nullopt;
}

using ToolKeyReader = Outcome (*)(const toml::node&, const std::string&, Tool&);
// One key of a tool's table and the function that reads its value into the tool.
struct ToolKey {
    std::string_view key;
    ToolKeyReader read;
};
// Lambdas without captures convert to plain function pointers, which lets the table be constexpr.
// A key without a row here is refused by readTool as unknown.
constexpr ToolKey kToolKeys[] = {
    {"diameter", [](const toml::node& node, const std::string& name, Tool& tool) {
         return readNumber(node, name, kPositive, tool.diameter);
     }},
    {"shape", [](const toml::node& node, const std::string& name, Tool& tool) { return readShape(node, name, tool.shape); }},
    {"corner_radius", [](const toml::node& node, const std::string& name, Tool& tool) {
         return readNumber(node, name, kPositive, tool.cornerRadius);
     }},
};

// A corner radius belongs to a corner-radius tool and fits in its radius.
Outcome checkCorner(const toml::table& table, const std::string& name, const Tool& tool) {
    // Compares the radius only with what the table gives: without a shape any radius is accepted,
    // and without a diameter its size is not checked. With diameter 10 a radius of 5 passes and
    // 5.5 does not.
    if (!tool.cornerRadius) return std::nullopt;
    // The radius is set only from this key, so get() finds it.
    long line = lineOf(table.get("corner_radius")->source());
    std::string cornerKey = keyPath(name, "corner_radius");
    if (tool.shape && *tool.shape != ToolShape::kCorner) return ReadFault{Fault::kCornerNotCorner, line, {cornerKey}};
    if (tool.diameter && *tool.cornerRadius > *tool.diameter / 2) {
        return ReadFault{Fault::kCornerTooLarge, line,
                         {cornerKey, shortestText(*tool.cornerRadius), keyPath(name, "diameter"), shortestText(*tool.diameter)}};
    }
    return std::nullopt;
}

Outcome readTool(const toml::node& node, const std::string& name, Tool& tool) {
    Outcome fault;
    const toml::table* table = tableOf(node, name, fault);
    if (fault) return fault;
    // Shape, diameter and radius are read independently here; what they must satisfy together is
    // left to checkCorner, after the loop, when all of them are known.
    for (auto&& [key, value] : *table) {
        std::string path = keyPath(name, key.str());
        const ToolKey* row = nullptr;
        for (const ToolKey& candidate : kToolKeys)
            if (candidate.key == key.str()) row = &candidate;
        if (row == nullptr) return unknownKey(key, path);
        if (auto bad = row->read(value, path, tool)) return bad;
    }
    return checkCorner(*table, name, tool);
}

// Each key of the table is a tool's name, stored as the bare text without quotes, which is what
// findTool compares with. TOML refuses a key given twice, so names do not repeat within a machine.
Outcome readTools(const toml::node& node, const std::string& name, std::vector<Tool>& tools) {
    Outcome fault;
    const toml::table* table = tableOf(node, name, fault);
    if (fault) return fault;
    for (auto&& [key, value] : *table) {
        Tool tool;
        tool.name = std::string(key.str());
        if (auto bad = readTool(value, keyPath(name, key.str()), tool)) return bad;
        // Added only after its own keys have passed; the tools end up in the sorted order of their
        // names, not in the order of the file.
        tools.push_back(std::move(tool));
    }
    return std::nullopt;
}

using MachineKeyReader = Outcome (*)(const toml::node&, const std::string&, Machine&);
// One key of a machine's table and its reader, built like ToolKey. Adding a setting takes a row in
// kMachineKeys, and its reader decides which signs and shapes of value are accepted.
struct MachineKey {
    std::string_view key;
    MachineKeyReader read;
};
constexpr MachineKey kMachineKeys[] = {
    {"feed_limit", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readNumber(node, name, kPositive, machine.feedLimit);
     }},
    {"safe_z", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readNumber(node, name, kAnySign, machine.safeZ);
     }},
    {"travel", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readTravel(node, name, machine.travel);
     }},
    {"rapid", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readPerAxis(node, name, machine.rapid);
     }},
    {"acceleration", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readPerAxis(node, name, machine.acceleration);
     }},
    {"stock", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readStock(node, name, machine.stock);
     }},
    {"tools", [](const toml::node& node, const std::string& name, Machine& machine) {
         return readTools(node, name, machine.tools);
     }},
};

// Writes into `machine` as it goes, so a fault can leave it half filled; parseProfile then throws
// the whole profile away.
Outcome readMachine(const toml::node& node, const std::string& name, Machine& machine) {
    Outcome fault;
    const toml::table* table = tableOf(node, name, fault);
    if (fault) return fault;
    for (auto&& [key, value] : *table) {
        std::string path = keyPath(name, key.str());
        const MachineKey* row = nullptr;
        for (const MachineKey& candidate : kMachineKeys)
            if (candidate.key == key.str()) row = &candidate;
        if (row == nullptr) return unknownKey(key, path);
        if (auto bad = row->read(value, path, machine)) return bad;
    }
    return std::nullopt;
}

// The machine a key of the table `machine` names: its number as written.
Machine* machineNamed(Profile& profile, std::string_view key) {
    // The comparison is of texts, so the number must be written plainly: machine.01 does not name
    // machine 1. The pointer is into `profile`, which is how readMachine fills the machine in
    // place.
    for (Machine& machine : profile.machines)
        if (std::to_string(machine.number) == key) return &machine;
    return nullptr;
}

// The whole file: one table `machine`, its keys the machine numbers.
Outcome readDocument(const toml::table& document, Profile& profile) {
    // An empty document passes and leaves every value unset. Tables are walked in key order and
    // the first fault ends the reading, so the fault reported need not be the one highest up in
    // the file.
    for (auto&& [key, value] : document) {
        if (key.str() != "machine") return unknownKey(key, keyText(key.str()));
        Outcome fault;
        const toml::table* machines = tableOf(value, "machine", fault);
        if (fault) return fault;
        for (auto&& [number, machine] : *machines) {
            Machine* known = machineNamed(profile, number.str());
            if (known == nullptr) {
                return ReadFault{Fault::kUnknownMachine, lineOf(number.source()), {keyText(number.str())}};
            }
            if (auto bad = readMachine(machine, keyPath("machine", number.str()), *known)) return bad;
        }
    }
    return std::nullopt;
}

// --- what a figure lacks: one row a value

enum class Subject { kNone, kAxis, kTool };
// How one missing value is described: the sentence, what its %s names, and the key that would
// supply it.
struct NeededText {
    Needed what;
    const char* text;
    Subject subject;
    const char* key;  // after "machine.N.", %s the axis's or the tool's key; null for none
};
// describe() returns an empty text for a Needed value without a row, so a new one has to be added
// here too.
constexpr NeededText kNeededTexts[] = {
    {Needed::kTravelMin, texts::kMissingTravelMin, Subject::kAxis, "travel.%s_min"},
    {Needed::kTravelMax, texts::kMissingTravelMax, Subject::kAxis, "travel.%s_max"},
    {Needed::kRapid, texts::kMissingRapid, Subject::kAxis, "rapid.%s"},
    {Needed::kFeedLimit, texts::kMissingFeedLimit, Subject::kNone, "feed_limit"},
    {Needed::kSafeZ, texts::kMissingSafeZ, Subject::kNone, "safe_z"},
    {Needed::kTool, texts::kMissingTool, Subject::kTool, "tools.%s"},
    {Needed::kToolDiameter, texts::kMissingToolDiameter, Subject::kTool, "tools.%s.diameter"},
    {Needed::kToolShape, texts::kMissingToolShape, Subject::kTool, "tools.%s.shape"},
    {Needed::kCornerRadius, texts::kMissingCornerRadius, Subject::kTool, "tools.%s.corner_radius"},
    {Needed::kFeed, texts::kMissingFeed, Subject::kNone, nullptr},
};

}  // namespace

// The pointer is into `tools` and lasts only while that vector is unchanged; null when no name
// matches exactly.
const Tool* Machine::findTool(std::string_view name) const {
    for (const Tool& tool : tools)
        if (tool.name == name) return &tool;
    return nullptr;
}

Profile::Profile() {
    // Machine n sits at index n - 1, which machine() relies on, and its number is what
    // machineNamed matches against the file's keys. Both stop working if the array is reordered.
    for (int number = kFirstMachine; number <= kLastMachine; ++number) machines[std::size_t(number - 1)].number = number;
}

const Machine* Profile::machine(int number) const {
    if (number < kFirstMachine || number > kLastMachine) return nullptr;
    return &machines[std::size_t(number - 1)];
}

std::string describe(const Missing& missing) {
    for (const NeededText& row : kNeededTexts) {
        if (row.what != missing.what) continue;
        // The sentence and the key spell the subject differently: the sentence takes the axis
        // letter from kAxisLetters or the tool's name as it is, while the key takes the form that
        // the file uses, with quotes where needed.
        std::string subject = row.subject == Subject::kAxis ? std::string(1, kAxisLetters[missing.axis]) : missing.tool;
        std::string subjectKey = row.subject == Subject::kAxis ? axisKey(missing.axis) : keyText(missing.tool);
        std::string text = filledText(row.text, {subject});
        // Must come before the key is built, as there is no format to fill for a value that no
        // profile key supplies.
        if (row.key == nullptr) return text;
        // For the X minimum of machine 2 this gives machine.2.travel.x_min, and for the diameter
        // of a tool named T 1 it gives machine.2.tools."T 1".diameter.
        std::string key = machinePrefix(missing.machine) + "." + filledText(row.key, {subjectKey});
        return text + filledText(texts::kMissingKey, {key});
    }
    return {};
}

void addMissing(std::vector<Missing>& list, const Missing& missing) {
    // The list keeps the order in which values were first found missing; a repeat, by the equality
    // of Missing, is dropped.
    if (std::find(list.begin(), list.end(), missing) == list.end()) list.push_back(missing);
}

ProfileReading parseProfile(std::string_view text, const std::string& fileName) {
    ProfileReading reading;
    Outcome fault;
    // toml::parse throws on a syntax error, while the readers return their faults. Both end up in
    // `fault`, so there is one place that turns them into a message.
    try {
        toml::table document = toml::parse(text, fileName);
        fault = readDocument(document, reading.profile);
    } catch (const toml::parse_error& error) {
        fault = ReadFault{Fault::kSyntax, lineOf(error.source()), {std::string(error.description())}};
    }
    if (fault) {
        // Machines read before the fault are already filled in, so the profile is reset: a caller
        // gets either the whole file or no values at all.
        reading.profile = Profile();
        reading.error = report(fileName, *fault);
    } else {
        // Set only on success. loadMachineSetup takes an empty name to mean that no file was
        // loaded.
        reading.profile.fileName = fileName;
    }
    return reading;
}

ProfileReading readProfile(const std::string& fileName) {
    std::string text;
    if (!readWholeFile(fileName, text, kProfileSizeLimit)) {
        ProfileReading reading;
        // readWholeFile leaves its reason in errno. Only ENOENT counts as not found; a folder or a
        // file over the size limit is reported as unreadable.
        reading.error = fileName + ": " + (errno == ENOENT ? texts::kProfileNotFound : texts::kProfileUnreadable);
        return reading;
    }
    return parseProfile(text, fileName);
}

// One path for each folder, FOLDER/kvadrix/machines.toml, in the folders' own order, which decides
// which file wins in loadProfile.
std::vector<std::string> profileCandidates(const std::vector<std::string>& folders) {
    std::vector<std::string> candidates;
    for (const std::string& folder : folders) {
        candidates.push_back(platform::inFolder(platform::inFolder(folder, kProfileFolder), kProfileFile));
    }
    return candidates;
}

ProfileReading loadProfile(const std::string& given, const std::vector<std::string>& folders) {
    // A file named by the caller is the only one tried: if it fails, its error is returned and the
    // settings folders are not searched.
    if (!given.empty()) return readProfile(given);
    std::vector<std::string> candidates = profileCandidates(folders);
    for (const std::string& candidate : candidates)
        if (platform::kindOf(candidate) == platform::FileKind::kRegular) return readProfile(candidate);
    ProfileReading reading;
    // Finding no file is not an error: `error` stays empty and the profile has no values set.
    // `searched` is filled only in this case, so that a later message can name the places.
    reading.searched = std::move(candidates);
    return reading;
}

ProfileReading loadProfile(const std::string& given) { return loadProfile(given, platform::configurationFolders()); }

}  // namespace kvadrix::machine
