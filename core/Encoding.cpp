/*
 * Converts text between code page 866 and UTF-8 and makes names printable, with one constant table
 * as the only shared data, so calls need no order. Towards UTF-8, the whole text is validated
 * first, and only if that fails does each byte go through the table and get encoded. The way back
 * walks the text by the same sequence check, decodes each sequence and searches the table in
 * reverse. Bytes below 0x80 are the same in both encodings and bypass the table.
 */
#include "Encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Platform.h"

namespace kvadrix::encoding {

namespace {

// Code points of the bytes 0x80 to 0xFF in code page 866.
constexpr char16_t kCodePage866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// CP866 or IBM866, in any case.
bool namesCodePage866(std::string_view codeSet) {
    // Folds ASCII letters only, so the result doesn't depend on the locale being examined; the
    // names compared with must be lower case.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    auto is = [&](std::string_view name) {
        if (codeSet.size() != name.size()) return false;
        for (std::size_t k = 0; k < name.size(); ++k)
            if (lower(codeSet[k]) != name[k]) return false;
        return true;
    };
    return is("cp866") || is("ibm866");
}

}  // namespace

char32_t fromCodePage866(unsigned char byte) { return byte < 0x80 ? byte : kCodePage866[byte - 0x80]; }

unsigned char toCodePage866(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
    // The table index is the byte less 0x80: U+2116 is found at index 124 and gives 0xFC.
    for (unsigned byte = 0; byte < 128; ++byte) {
        if (kCodePage866[byte] == codePoint) return static_cast<unsigned char>(0x80 + byte);
    }
    return '?';
}

std::size_t putUtf8(char* out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out[0] = char(codePoint);
        return 1;
    }
    // The lead byte holds the bits left after six go to each continuation byte: U+0410 gives 0xC0
    // | 0x10 and 0x80 | 0x10, the bytes D0 90.
    if (codePoint < 0x800) {
        out[0] = char(0xC0 | (codePoint >> 6));
        out[1] = char(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = char(0xE0 | (codePoint >> 12));
        out[1] = char(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = char(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (codePoint >> 18));
    out[1] = char(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = char(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = char(0x80 | (codePoint & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    char bytes[4];
    out.append(bytes, putUtf8(bytes, codePoint));
}

// RFC 3629's table: the range of the second byte depends on the first.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end
    // of the text is rejected without reading beyond it.
    auto byte = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u; };
    unsigned lead = byte(0);
    if (at >= text.size()) return 0;
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF; these and
    // stray continuation bytes get length 0.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return 0;
    unsigned second = byte(1);
    // The raised lower bounds shut out overlong forms after E0 and F0; the reduced upper ones shut
    // out surrogates after ED and values above U+10FFFF after F4.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(static_cast<unsigned char>(byte(k)))) return 0;
    }
    return length;
}

bool isUtf8(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    for (std::size_t at = 0; at < text.size();) {
        // Eight ASCII bytes at a time: most of any part program.
        std::uint64_t eight = 0;
        if (at + sizeof eight <= text.size()) {
            // Copying avoids an unaligned read, and byte order doesn't matter because the mask is
            // the same for every byte.
            std::memcpy(&eight, text.data() + at, sizeof eight);
            if ((eight & kHighBits) == 0) {
                at += sizeof eight;
                continue;
            }
        }
        std::size_t length = utf8SequenceAt(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string toUtf8(std::string_view bytes) {
    if (isUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Cyrillic letters take two bytes each; box-drawing characters take three, so the string may
    // still grow.
    out.reserve(bytes.size() * 2);
    for (char c : bytes) appendUtf8(out, fromCodePage866(static_cast<unsigned char>(c)));
    return out;
}

std::string toCodePage866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = utf8SequenceAt(utf8, at);
        // A malformed byte becomes one '?' and the scan resumes at the very next byte, so a valid
        // sequence after it is kept.
        if (length <= 1) {
            out += length == 1 ? utf8[at] : '?';
            ++at;
            continue;
        }
        auto lead = static_cast<unsigned char>(utf8[at]);
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. D0 90
        // gives 0x10, then 0x10 << 6 | 0x10 = 0x410.
        char32_t codePoint = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        out += char(toCodePage866(codePoint));
        at += length;
    }
    return out;
}

bool localeIsCodePage866() { return namesCodePage866(platform::localeCodeSet()); }

std::string escapedName(std::string_view name) {
    static constexpr char kLetters[] = "abtnvfr";  // BEL (7) to CR (13)
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size(); ++at) {
        auto byte = static_cast<unsigned char>(name[at]);
        auto next = at + 1 < name.size() ? static_cast<unsigned char>(name[at + 1]) : 0;
        char escape[8];
        if (byte >= 7 && byte <= 13) {
            std::snprintf(escape, sizeof escape, "\\%c", kLetters[byte - 7]);
        } else if (byte < 0x20 || byte == 0x7F) {
            // Always three digits, so a digit following in the name can't be taken as part of the
            // escape.
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // After C2 the second byte equals the code point, so it is printed directly and then
            // skipped.
            std::snprintf(escape, sizeof escape, "\\x%02x", next);
            ++at;
        } else {
            shown += name[at];
            continue;
        }
        shown += escape;
    }
    return shown;
}

}  // namespace kvadrix::encoding
