// Bytes of a part program or a tool name as readable UTF-8 text: a text
// that is UTF-8 is kept, any other is read as code page 866 (typed on a DOS
// console); control characters and bytes that are no letter there become '?'.
#pragma once

#include <cstdint>
#include <cstring>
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
std::string listingText(std::string_view bytes);

// Where the run of bytes from `at` that are printable ASCII (0x20 to 0x7E)
// and none of `Excluded` ends; looked at eight bytes at a time. A word is all
// plain when no byte is below 0x20 (taking 0x20 away borrows), none is 0x7F
// or above (adding 1 reaches the high bit) and none is an excluded byte (XOR
// leaves a zero byte, which taking 1 away borrows).
template <char... Excluded>
std::size_t plainRunEnd(std::string_view text, std::size_t at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
    [[maybe_unused]] auto has = [](std::uint64_t word, char c) {
        std::uint64_t same = word ^ (kOnes * static_cast<unsigned char>(c));
        return (same - kOnes) & ~same & kHigh;
    };
    for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((((word - 0x20 * kOnes) | (word + kOnes) | word) & kHigh) != 0 || ((has(word, Excluded) | ... | 0)) != 0) break;
    }
    while (at < text.size() && text[at] >= 0x20 && text[at] < 0x7F && ((text[at] != Excluded) && ...)) ++at;
    return at;
}

}  // namespace kvadrix::plot
