#include "Console.h"

#include <unistd.h>

#include <cstring>
#include <string_view>

#include "Encoding.h"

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
    if (console.encoding == ConsoleEncoding::kUtf8) {
        std::fputs(text, console.stream);
        return;
    }
    while (*text != '\0') std::putc(toCodePage866(text), console.stream);
}

void sayBytes(const Console& console, const char* bytes) { std::fputs(bytes, console.stream); }

namespace {

// True when `bytes` (at least `left` of them) start with a bidirectional
// embedding, override or isolate control, U+202A to U+202E or U+2066 to U+2069
// in UTF-8: it would reorder what the operator reads after it.
bool startsWithBidiControl(const unsigned char* bytes, std::size_t left) {
    if (left < 3 || bytes[0] != 0xE2) return false;
    return (bytes[1] == 0x80 && bytes[2] >= 0xAA && bytes[2] <= 0xAE) ||
           (bytes[1] == 0x81 && bytes[2] >= 0xA6 && bytes[2] <= 0xA9);
}

}  // namespace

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
        } else if (utf8 && startsWithBidiControl(reinterpret_cast<const unsigned char*>(block + i), lineEnd - i)) {
            i += 2;  // all three bytes are one '?'
            c = '?';
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            c = '?';
        }
        std::putc(c, console.stream);
    }
    std::fputs(block + lineEnd, console.stream);
}

bool isUtf8Terminal(int fd) {
    return isatty(fd) && !encoding::localeIsCodePage866();
}

Console consoleFor(std::FILE* stream) {
    return {stream, isUtf8Terminal(fileno(stream)) ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCodePage866};
}

Console companionConsoleFor(std::FILE* stream) {
    return {stream, encoding::localeIsCodePage866() ? ConsoleEncoding::kCodePage866 : ConsoleEncoding::kUtf8};
}

}  // namespace kvadrix
