#include "Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Encoding.h"
#include "Message.h"

namespace kvadrix::plot {

namespace {

using encoding::isUtf8;

// Where the run of printable ASCII (0x20 to 0x7E) from `at` ends, looked at
// eight bytes at a time: a word is all printable when no byte is below 0x20
// (taking 0x20 away borrows) and none is 0x7F or above (adding 1 reaches the
// high bit).
std::size_t printableRunEnd(std::string_view text, std::size_t at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
    for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((((word - 0x20 * kOnes) | (word + kOnes) | word) & kHigh) != 0) break;
    }
    while (at < text.size() && text[at] >= 0x20 && text[at] < 0x7F) ++at;
    return at;
}

// Code page 866 letters as UTF-8, or nothing for any other byte.
std::string cyrillic(unsigned char byte) {
    char32_t codePoint = encoding::fromCodePage866(byte);
    bool letter = (codePoint >= 0x410 && codePoint <= 0x44F) || codePoint == 0x401 || codePoint == 0x451;
    std::string text;
    if (letter) encoding::appendUtf8(text, codePoint);
    return text;
}

// Appends the bytes as text: UTF-8 as it is when `utf8`, else as code page
// 866. A control character not in `keep`, and a byte that is no letter,
// becomes '?', or with `signs` a sign that shows which byte it was.
void appendReadable(std::string& text, std::string_view bytes, std::string_view keep, bool utf8, bool signs) {
    for (std::size_t at = 0; at < bytes.size();) {
        // Printable ASCII, most of any part program, goes in as a run.
        std::size_t plain = printableRunEnd(bytes, at);
        if (plain > at) {
            text.append(bytes.substr(at, plain - at));
            at = plain;
            continue;
        }
        auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            bool control = (byte < 0x20 || byte == 0x7F) && keep.find(char(byte)) == std::string_view::npos;
            if (!control) {
                text += char(byte);
            } else if (signs) {  // U+2400 + byte, DEL as U+2421
                unsigned sign = byte == 0x7F ? 0x21 : byte;
                text += {'\xE2', char(0x90 | (sign >> 6)), char(0x80 | (sign & 0x3F))};
            } else {
                text += '?';
            }
            ++at;
        } else if (utf8) {
            std::size_t length = encoding::utf8SequenceAt(bytes, at);
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            std::string letter = cyrillic(byte);
            text += !letter.empty() ? letter : signs ? "\xEF\xBF\xBD" : "?";
            ++at;
        }
    }
}

// Whether the file is its listing as it stands: lines of printable text,
// tabs and (in a UTF-8 file) letters, each ended by LF. Whether it is UTF-8
// is asked only of a file with a letter in it.
bool isOwnListing(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() != '\n') return false;
    std::optional<bool> utf8;
    for (std::size_t at = printableRunEnd(bytes, 0); at < bytes.size(); at = printableRunEnd(bytes, at + 1)) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\n' || byte == '\t') continue;
        if (byte < 0x80) return false;
        if (!utf8) utf8 = isUtf8(bytes);
        if (!*utf8) return false;
    }
    return true;
}

}  // namespace

std::string readableText(std::string_view bytes, std::string_view keep) {
    bool printable = std::all_of(bytes.begin(), bytes.end(), [&](char c) {
        return (c >= 0x20 && c < 0x7F) || keep.find(c) != std::string_view::npos;
    });
    if (printable) return std::string(bytes);  // records, codes, most names
    std::string text;
    text.reserve(bytes.size());
    appendReadable(text, bytes, keep, isUtf8(bytes), false);
    return text;
}

std::string listingText(std::string bytes) {
    if (isOwnListing(bytes)) return bytes;
    bool utf8 = isUtf8(bytes);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (std::string_view rest = bytes; !rest.empty();) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        appendReadable(text, line, "\t", utf8, true);
        text += '\n';
    }
    return text;
}

std::string filled(std::string_view text, std::initializer_list<std::string_view> values) {
    return filledText(text, values);
}

}  // namespace kvadrix::plot
