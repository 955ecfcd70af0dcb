// Bytes of a part program or a tool name as readable UTF-8 text: a text
// that is UTF-8 is kept, any other is read as code page 866 (typed on a DOS
// console); control characters and bytes that are no letter there become '?'.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kvadrix::plot {

// `keep` lists the control characters that stay as they are (e.g. "\n\t").
std::string readableText(std::string_view bytes, std::string_view keep = "");

// A part program's lines for its listing, each ended by '\n': the file cut at
// every LF, a CR right before it going with it. Nothing else is left out: a
// control byte shows as its sign (NUL as U+2400, CR as U+240D, DEL as U+2421;
// a tab stays), a byte that is no letter of code page 866 in a file that is
// not UTF-8 as U+FFFD. So the listing has the file's lines, each in its place.
// Most files are their own listing: given by move, such a file comes back as it is.
std::string listingText(std::string bytes);

// A text of the catalogue (Texts.h) with each %s replaced by the next of
// `values`, as they are.
std::string filled(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace kvadrix::plot
