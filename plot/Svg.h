// The SVG picture of a cutter path in the XY plane.
//
// The drawing is one group flipped upside down (Y grows upwards, as on the
// machine), so every coordinate of the cutter path, the approximation points
// and the SURFACE/ circles is the number's text from the CLDATA file itself.
// Elements by id: `cutter-path` (every FROM/ and GOTO/ point in file order),
// `arc-points`, `circles`, `review` (the arcs that deserve a second look),
// `start`, `scale-bar`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Arcs.h"
#include "Cldata.h"

namespace kvadrix::plot {

// `name` is shown in the title: the file's name, as bytes.
std::string renderSvg(const Cldata& data, const std::vector<Arc>& arcs, std::string_view name);

// Bytes as XML character data: readableText with the markup characters escaped.
std::string xmlText(std::string_view bytes);

}  // namespace kvadrix::plot
