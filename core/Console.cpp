#include "Console.h"

#include <cstring>
#include <string_view>

#include "Encoding.h"
#include "Platform.h"

namespace kvadrix {

char toCodePage866(const char*& text) {
    std::string_view rest(text, strnlen(text, 4));  // a character has at most four bytes
    std::size_t length = encoding::utf8SequenceAt(rest, 0);
    if (length <= 1) {
        ++text;
        return length == 1 ? rest[0] : '?';
    }
    auto lead = static_cast<unsigned char>(rest[0]);
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) codePoint = codePoint << 6 | (static_cast<unsigned char>(rest[k]) & 0x3F);
    text += length;
    return static_cast<char>(encoding::toCodePage866(codePoint));
}

void say(const Console& console, const char* text) {
    if (console.encoding == ConsoleEncoding::kUnicode) {
        platform::writeConsoleText(console.stream, text);
    } else if (console.encoding == ConsoleEncoding::kUtf8) {
        std::fputs(text, console.stream);
    } else {
        while (*text != '\0') std::putc(toCodePage866(text), console.stream);
    }
}

// On a Unicode console bytes that are no UTF-8 are code page 866, turned
// into UTF-8 a piece at a time in a fixed buffer.
void sayBytes(const Console& console, const char* bytes) {
    if (console.encoding != ConsoleEncoding::kUnicode) {
        std::fputs(bytes, console.stream);
        return;
    }
    std::string_view text(bytes);
    if (encoding::isUtf8(text)) {
        platform::writeConsoleText(console.stream, text);
        return;
    }
    char piece[3 * 128];
    while (!text.empty()) {
        std::size_t used = 0;
        for (; !text.empty() && used + 3 <= sizeof piece; text.remove_prefix(1)) {
            used += encoding::putUtf8(piece + used, encoding::fromCodePage866(static_cast<unsigned char>(text[0])));
        }
        platform::writeConsoleText(console.stream, std::string_view(piece, used));
    }
}

namespace {

// The length of a bidirectional control at `bytes` (at least `left` of them)
// in UTF-8, or 0: an embedding, override or isolate (U+202A to U+202E,
// U+2066 to U+2069), a mark (U+200E, U+200F, U+061C) or a line or paragraph
// separator (U+2028, U+2029). Each would reorder or break what the operator
// reads after it.
std::size_t bidiControlAt(const unsigned char* bytes, std::size_t left) {
    if (left >= 2 && bytes[0] == 0xD8 && bytes[1] == 0x9C) return 2;  // U+061C
    if (left < 3 || bytes[0] != 0xE2) return 0;
    unsigned second = bytes[1], third = bytes[2];
    bool control = (second == 0x80 && ((third >= 0xAA && third <= 0xAE) || third == 0x8E || third == 0x8F ||
                                       third == 0xA8 || third == 0xA9)) ||
                   (second == 0x81 && third >= 0xA6 && third <= 0xA9);
    return control ? 3 : 0;
}

}  // namespace

// The shown block is composed in a fixed buffer: a conversion allocates nothing.
void sayBlock(const Console& console, const char* block) {
    std::size_t lineEnd = std::strlen(block);
    if (lineEnd > 0 && block[lineEnd - 1] == '\n') {
        --lineEnd;
        if (lineEnd > 0 && block[lineEnd - 1] == '\r') --lineEnd;
    }
    bool utf8 = console.encoding != ConsoleEncoding::kCodePage866;
    char shown[4 * kShownBlockLimit + 4];
    std::size_t used = 0;
    for (std::size_t i = 0; i < lineEnd && used < 4 * kShownBlockLimit; ++i) {
        auto c = static_cast<unsigned char>(block[i]);
        auto next = static_cast<unsigned char>(block[i + 1]);  // the terminator at worst
        std::size_t bidi = utf8 ? bidiControlAt(reinterpret_cast<const unsigned char*>(block + i), lineEnd - i) : 0;
        if (utf8 && c == 0xC2 && i + 1 < lineEnd && next >= 0x80 && next <= 0x9F) {
            ++i;  // a C1 control: both of its bytes are one '?'
            c = '?';
        } else if (bidi > 0) {
            i += bidi - 1;  // all its bytes are one '?'
            c = '?';
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            c = '?';
        }
        shown[used++] = static_cast<char>(c);
    }
    std::size_t endLength = std::strlen(block + lineEnd);
    std::memcpy(shown + used, block + lineEnd, endLength < 3 ? endLength : 3);
    shown[used + (endLength < 3 ? endLength : 3)] = '\0';
    sayBytes(console, shown);
}

bool isUtf8Terminal(std::FILE* stream) {
    return platform::isConsole(stream) && !encoding::localeIsCodePage866();
}

Console consoleFor(std::FILE* stream) {
    if (platform::takesUnicodeText(stream)) return {stream, ConsoleEncoding::kUnicode};
    return {stream, isUtf8Terminal(stream) ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCodePage866};
}

Console companionConsoleFor(std::FILE* stream) {
    if (platform::takesUnicodeText(stream)) return {stream, ConsoleEncoding::kUnicode};
    return {stream, encoding::localeIsCodePage866() ? ConsoleEncoding::kCodePage866 : ConsoleEncoding::kUtf8};
}

}  // namespace kvadrix
