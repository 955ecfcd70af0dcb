#include "Console.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

namespace {

bool namesCodePage866(const char* codeset) {
    return codeset != nullptr && (strcasecmp(codeset, "CP866") == 0 || strcasecmp(codeset, "IBM866") == 0);
}

// The locale name the C library would pick for character types.
const char* localeName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

}  // namespace

bool isUtf8Terminal(int fd) {
    if (!isatty(fd)) return false;
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale != static_cast<locale_t>(0)) {
        bool codePage866 = namesCodePage866(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return !codePage866;
    }
    // A locale that is named but not installed still tells the terminal's encoding.
    const char* dot = std::strchr(localeName(), '.');
    if (dot == nullptr) return true;
    char codeset[16] = {};
    std::strncpy(codeset, dot + 1, sizeof codeset - 1);
    codeset[std::strcspn(codeset, "@")] = '\0';
    return !namesCodePage866(codeset);
}

Console consoleFor(std::FILE* stream) {
    return {stream, isUtf8Terminal(fileno(stream)) ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCodePage866};
}

}  // namespace kvadrix
