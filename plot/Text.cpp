#include "Text.h"

namespace kvadrix::plot {

namespace {

// How many bytes from `at` form one well-formed UTF-8 character, or 0.
std::size_t utf8Length(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned lead = byte(at);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead > 0xF4 || length == 0 || at + length > bytes.size()) return 0;
    unsigned codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF || codePoint == 0xFFFE || codePoint == 0xFFFF) return 0;
    return length;
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : utf8Length(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Code page 866 letters as UTF-8, or nothing for any other byte.
std::string cyrillic(unsigned char byte) {
    unsigned codePoint = byte >= 0x80 && byte <= 0xAF   ? 0x410 + (byte - 0x80)
                         : byte >= 0xE0 && byte <= 0xEF ? 0x440 + (byte - 0xE0)
                         : byte == 0xF0                 ? 0x401
                         : byte == 0xF1                 ? 0x451
                                                        : 0;
    if (codePoint == 0) return "";
    return {char(0xC0 | (codePoint >> 6)), char(0x80 | (codePoint & 0x3F))};
}

// Appends the bytes as text: UTF-8 as it is when `utf8`, else as code page
// 866. A control character not in `keep`, and a byte that is no letter,
// becomes '?', or with `signs` a sign that shows which byte it was.
void appendReadable(std::string& text, std::string_view bytes, std::string_view keep, bool utf8, bool signs) {
    for (std::size_t at = 0; at < bytes.size();) {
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
            std::size_t length = utf8Length(bytes, at);
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            std::string letter = cyrillic(byte);
            text += !letter.empty() ? letter : signs ? "\xEF\xBF\xBD" : "?";
            ++at;
        }
    }
}

}  // namespace

std::string readableText(std::string_view bytes, std::string_view keep) {
    std::string text;
    text.reserve(bytes.size());
    appendReadable(text, bytes, keep, isUtf8(bytes), false);
    return text;
}

std::string listingText(std::string_view bytes) {
    bool utf8 = isUtf8(bytes);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        appendReadable(text, line, "\t", utf8, true);
        text += '\n';
    }
    return text;
}

}  // namespace kvadrix::plot
