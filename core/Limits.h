// The machine's limits and the stock as geometry: where a move leaves the
// travel, a positioning move that runs through the stock or moves in X or Y
// below the safe Z, a cut below the stock's bottom. Pure functions of a move
// (its whole path, an arc's polyline points included), the machine and the
// stock box; a check that needs a value the profile leaves unset says so
// instead of guessing.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "MachineProfile.h"
#include "Moves.h"
#include "Stock.h"

namespace kvadrix::machine {

// --- the travel

struct TravelExcess {
    Axis axis = kX;
    bool above = false;     // past the maximum; else below the minimum
    double by = 0;          // how far the farthest point lies past the limit
    std::size_t point = 0;  // that point's index in the path
};

struct TravelCheck {
    std::vector<TravelExcess> excesses;  // at most one an axis and side, X first, the minimum before the maximum
    std::vector<Missing> missing;        // the limits the check lacks (it checks the others)
};

// Every point of the path outside the travel, the farthest one an axis and
// side: an arc whose ends lie inside and whose middle does not included.
TravelCheck outOfTravel(const Move& move, const Machine& machine);

// --- the stock

// Where a positioning move first enters the stock box below its top (on its
// surface counts): the point on the path. Nothing for a cutting move, for
// one that stays out of the box or touches it only at its top.
std::optional<Position> positioningIntoStock(const Move& move, const Box& stock);

// How far a cutting move goes below the stock's bottom (its lowest point's
// distance), wherever it is in X and Y: under the stock's bottom is the
// table or the fixture. Nothing when it stays at or above it, or for
// positioning.
std::optional<double> cutBelowStock(const Move& move, const Box& stock);

// --- the safe Z

struct SafeZCheck {
    std::optional<double> lowest;    // a positioning move in X or Y below the safe Z: its lowest Z there
    std::optional<Missing> missing;  // the safe Z, when it is unset
};

// A positioning move that moves in X or Y while any part of that piece of
// its path lies below the safe Z (a move that goes down while it moves
// across included).
SafeZCheck positioningBelowSafeZ(const Move& move, const Machine& machine);

}  // namespace kvadrix::machine
