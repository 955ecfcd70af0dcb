// Bytes of a part program or a tool name as readable UTF-8 text: a text
// that is UTF-8 is kept, any other is read as code page 866 (typed on a DOS
// console); control characters and bytes that are no letter there become '?'.
#pragma once

#include <string>
#include <string_view>

namespace kvadrix::plot {

// `keep` lists the control characters that stay as they are (e.g. "\n\t").
std::string readableText(std::string_view bytes, std::string_view keep = "");

}  // namespace kvadrix::plot
