// How long a machine takes over a converted path. An estimate, by this
// model, and never more exact than it:
//
// - Exact stop: every block starts and ends at rest; the next block starts
//   once the tool has stopped.
// - A cutting move goes along its path (an arc: its polyline) at its feed,
//   capped at the machine's feed limit, with a trapezoidal speed profile
//   over the path's length: it speeds up at the path acceleration, goes on at
//   the feed and slows down to a stop at the same rate; a block too short to
//   reach the feed speeds up for half its length and slows down for the rest.
//   The path acceleration is the largest that keeps every axis within its
//   own: along a piece of direction u, axis i's acceleration over |u_i|, the
//   smallest over the block's pieces and axes.
// - A positioning move moves every axis at once, each at its own rapid rate
//   and acceleration over the distance that axis travels (along a polyline:
//   the sum of its pieces), each with the trapezoidal profile; the block
//   takes its slowest axis's time.
// - An axis without an acceleration in the profile limits nothing: without
//   any, every speed is reached at once and the profile is a rectangle.
// - Not in the model: blending of blocks (the controller's look-ahead), the
//   acceleration across an arc, dwells, tool changes, the spindle's start.
//
// A time needs values of the profile: a cutting move its feed limit (and a
// feed of the program's), a positioning move the rapid rate of every axis
// it moves. A time without them is not made; the values it lacks are said.
// Times are in seconds.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "MachineProfile.h"
#include "Moves.h"

namespace kvadrix::machine {

// The time to go `distance` from rest to rest at most at `speed` (units per
// second) with at most `acceleration` (units per second squared; infinity:
// none): the trapezoidal profile.
double restToRest(double distance, double speed, double acceleration);

struct MoveTime {
    std::optional<double> seconds;  // unset when a value is missing
    std::vector<Missing> missing;   // the values the time needs and lacks
};

MoveTime moveTime(const Move& move, const Machine& machine);

// A sum of times: unknown once any of its parts is.
struct TimeSum {
    std::optional<double> seconds = 0.0;
    void add(const std::optional<double>& part);
};

struct ToolTime {
    std::string tool;
    TimeSum time;
};
struct FeedTime {
    double feed = 0;  // the programmed F of the cutting moves it sums
    TimeSum time;
};
// The moves from one retract to the safe Z to the next: a section ends with
// the move that rises from below the safe Z to it or above.
struct SectionTime {
    std::size_t first = 0, last = 0;  // indices of its first and last moves
    TimeSum time;
};

struct MachiningTime {
    std::vector<MoveTime> moves;                  // each move's own time
    std::vector<std::optional<double>> running;   // from the start to each move's end
    TimeSum total;
    TimeSum positioning;                          // the positioning moves together
    std::vector<ToolTime> tools;                  // in the order the tools first appear
    std::vector<FeedTime> feeds;                  // cutting moves, in the order the feeds first appear
    std::vector<SectionTime> sections;            // none without the safe Z
    std::vector<Missing> missing;                 // every value the times lack, each once, as first needed
    std::optional<Missing> sectionsMissing;       // the safe Z, when the sections lack it
};

// The same, for moves that come one at a time: the sums grow with the
// program's tools, feeds and sections, not with its moves, which are not kept.
class TimeTally {
public:
    explicit TimeTally(const Machine& machine) : machine_(machine) {}
    // The move's own time, added to every sum it belongs to.
    MoveTime add(const Move& move);
    // The sums so far (`moves` and `running` stay empty), and the line of
    // each section's first and last move.
    const MachiningTime& sums() const { return sums_; }
    const std::vector<std::pair<long, long>>& sectionLines() const { return sectionLines_; }

private:
    const Machine& machine_;
    MachiningTime sums_;
    std::vector<std::pair<long, long>> sectionLines_;
    std::size_t count_ = 0;
    bool retracted_ = false;  // the move before rose to the safe Z: the next starts a section
};

MachiningTime machiningTime(std::span<const Move> moves, const Machine& machine);

}  // namespace kvadrix::machine
