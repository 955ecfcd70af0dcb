#include "Console.h"

#include <cstring>

namespace kvadrix {

namespace {

// Code page 866 byte of a Cyrillic code point, or '?' for anything else.
unsigned char cyrillicByte(unsigned codePoint) {
    if (codePoint >= 0x410 && codePoint <= 0x43F) return static_cast<unsigned char>(0x80 + codePoint - 0x410);
    if (codePoint >= 0x440 && codePoint <= 0x44F) return static_cast<unsigned char>(0xE0 + codePoint - 0x440);
    if (codePoint == 0x401) return 0xF0;
    if (codePoint == 0x451) return 0xF1;
    return '?';
}

}  // namespace

char toCodePage866(const char*& text) {
    auto lead = static_cast<unsigned char>(text[0]);
    auto next = static_cast<unsigned char>(text[1]);
    if (lead < 0x80) {
        ++text;
        return static_cast<char>(lead);
    }
    if ((lead & 0xE0) == 0xC0 && (next & 0xC0) == 0x80) {
        text += 2;
        return static_cast<char>(cyrillicByte(((lead & 0x1Fu) << 6) | (next & 0x3Fu)));
    }
    ++text;
    return '?';
}

void say(const Console& console, const char* text) {
    if (console.encoding == ConsoleEncoding::kUtf8) {
        std::fputs(text, console.stream);
        return;
    }
    while (*text != '\0') std::putc(toCodePage866(text), console.stream);
}

void sayBytes(const Console& console, const char* bytes) { std::fputs(bytes, console.stream); }

void sayBlock(const Console& console, const char* block) {
    std::size_t lineEnd = std::strlen(block);
    if (lineEnd > 0 && block[lineEnd - 1] == '\n') {
        --lineEnd;
        if (lineEnd > 0 && block[lineEnd - 1] == '\r') --lineEnd;
    }
    bool utf8 = console.encoding == ConsoleEncoding::kUtf8;
    for (std::size_t i = 0; i < lineEnd; ++i) {
        auto c = static_cast<unsigned char>(block[i]);
        auto next = static_cast<unsigned char>(block[i + 1]);  // the terminator at worst
        if (utf8 && c == 0xC2 && i + 1 < lineEnd && next >= 0x80 && next <= 0x9F) {
            ++i;  // a C1 control: both of its bytes are one '?'
            c = '?';
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            c = '?';
        }
        std::putc(c, console.stream);
    }
    std::fputs(block + lineEnd, console.stream);
}

}  // namespace kvadrix
