// The change --fix made, as a unified diff: what `patch` applies to the part
// program to give its mended copy.
#pragma once

#include <string>
#include <string_view>

#include "Mend.h"

namespace kvadrix::check {

// The mended copy against the original (each line of the copy knows the
// original line it came from), with three lines of context; empty when the
// copy is the original. A last line without its line end is marked as diff
// marks it.
std::string unifiedDiff(const Program& original, const Program& mended, std::string_view originalName,
                        std::string_view mendedName);

}  // namespace kvadrix::check
