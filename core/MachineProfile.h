// A shop's machines as one small TOML file describes them: for each of the
// machines 1 to 3 its travel, its rapid rate and acceleration per axis, its
// feed limit, its safe Z and its tools. Every value is optional: the file
// holds what the shop knows of its machines, and nothing stands in for what
// it leaves out. A figure that needs a value the file does not set is not
// made; it says which value it lacks (Missing, below).
//
// Units are the machines' output units (millimetres): positions, travel and
// sizes in them, the feed limit and the rapid rates in units per minute as
// an F word gives a feed, accelerations in units per second squared.
//
// The file, every key of it (docs/machines.toml, installed, holds them all
// unset, with the machines' names):
//
//   [machine.1]                # 1 to 3: the numbers the dialogue asks for
//   feed_limit = ...           # the largest cutting feed
//   safe_z = ...               # the height at which the tool may move above the stock
//   [machine.1.travel]         # the limits of each axis
//   x_min = ...   x_max = ...   y_min = ...   y_max = ...   z_min = ...   z_max = ...
//   [machine.1.rapid]          # each axis's rapid rate
//   x = ...   y = ...   z = ...
//   [machine.1.acceleration]   # each axis's acceleration (an axis left out: none assumed)
//   x = ...   y = ...   z = ...
//   [machine.1.stock]          # the stock box the programs of this machine are cut from
//   x_min = ...   x_max = ...   y_min = ...   y_max = ...   z_min = ...   z_max = ...
//   [machine.1.tools."T12"]    # a tool by the name typed for it
//   diameter = ...
//   shape = "flat"             # "flat", "ball", or "corner" with corner_radius = ...
//
// The file is found at the name given (--profile FILE), else as
// kvadrix/machines.toml in the user's settings folder, then the system's
// (platform::configurationFolders).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvadrix::machine {

enum Axis : int { kX, kY, kZ };
inline constexpr int kAxes = 3;
inline constexpr char kAxisLetters[] = "XYZ";
inline constexpr char kAxisKeys[] = "xyz";  // as the file writes them

// The machine numbers a file describes.
inline constexpr int kFirstMachine = 1, kLastMachine = 3;

struct Range {
    std::optional<double> min, max;
};

// A box along X, Y and Z (the stock), min below max on every axis.
struct Box {
    std::array<double, kAxes> min{}, max{};

    double top() const { return max[kZ]; }
    double bottom() const { return min[kZ]; }
};

enum class ToolShape {
    kFlat,    // a flat end: the tool's lowest point is its whole end face
    kBall,    // a ball end: a half sphere of the tool's radius
    kCorner,  // a flat end rounded at its rim by cornerRadius
};

// A shape by the name the file gives it ("flat", "ball", "corner"); nothing
// for another name.
std::optional<ToolShape> shapeNamed(std::string_view name);
std::string_view shapeName(ToolShape shape);

struct Tool {
    std::string name;                   // as the file writes it (UTF-8)
    std::optional<double> diameter;
    std::optional<ToolShape> shape;
    std::optional<double> cornerRadius;  // kCorner only; at most half the diameter
};

struct Machine {
    int number = 0;                                     // 1 to 3
    std::array<Range, kAxes> travel;
    std::array<std::optional<double>, kAxes> rapid;     // units per minute
    std::array<std::optional<double>, kAxes> acceleration;  // units per second squared
    std::optional<double> feedLimit;                    // units per minute
    std::optional<double> safeZ;
    std::optional<Box> stock;                           // all six sides, or none
    std::vector<Tool> tools;                            // in the file's order

    const Tool* findTool(std::string_view name) const;
};

struct Profile {
    std::string fileName;  // the file it was read from; empty when none was
    std::array<Machine, kLastMachine> machines;  // machines[0] is machine 1

    Profile();
    // Machine `number`; null for a number the file cannot describe.
    const Machine* machine(int number) const;
};

// --- a value that a figure needs and the profile leaves unset

enum class Needed {
    kTravelMin,
    kTravelMax,
    kRapid,
    kFeedLimit,
    kSafeZ,
    kTool,          // the tool is not in the machine's table
    kToolDiameter,
    kToolShape,
    kCornerRadius,
    kFeed,          // not the profile's: a cutting move without a feed
};

struct Missing {
    Needed what = Needed::kFeedLimit;
    int machine = 0;
    Axis axis = kX;    // kTravelMin, kTravelMax, kRapid
    std::string tool;  // kTool, kToolDiameter, kToolShape, kCornerRadius
    bool operator==(const Missing&) const = default;
};

inline Missing missingValue(Needed what, int machine) { return {what, machine, kX, {}}; }
inline Missing missingAxisValue(Needed what, int machine, Axis axis) { return {what, machine, axis, {}}; }
inline Missing missingToolValue(Needed what, int machine, std::string tool) { return {what, machine, kX, std::move(tool)}; }

// What is missing, in Russian, with the key that would set it:
// "не задана скорость ускоренного хода по Z (machine.1.rapid.z)".
std::string describe(const Missing& missing);

// Adds `missing` to `list` unless it is there already.
void addMissing(std::vector<Missing>& list, const Missing& missing);

// --- reading the file

struct ProfileReading {
    Profile profile;       // every value unset when no file was found or it could not be used
    std::string error;     // why the file cannot be used: "FILE:LINE: text" or "FILE: text"
    std::vector<std::string> searched;  // no file named and none found: the names looked for
};

// The profile in `text`, read from the file `fileName` (named in errors).
ProfileReading parseProfile(std::string_view text, const std::string& fileName);

// The profile in the file `fileName`.
ProfileReading readProfile(const std::string& fileName);

// Where a profile is looked for, in order, in `folders`.
std::vector<std::string> profileCandidates(const std::vector<std::string>& folders);

// The profile of the file `given` (--profile FILE; empty when none was
// named), else of the first candidate in `folders` that is a file.
ProfileReading loadProfile(const std::string& given, const std::vector<std::string>& folders);

// The same in the settings folders of this system.
ProfileReading loadProfile(const std::string& given);

}  // namespace kvadrix::machine
