// The console: where the program's own texts go and how they are encoded.
// The texts are written in the source as UTF-8. Terminals of the shop floor
// and every file or pipe get code page 866, the console encoding the CAM
// stations expect; an operator's UTF-8 terminal gets them as UTF-8.
#pragma once

#include <cstdio>

namespace kvadrix {

enum class ConsoleEncoding { kCodePage866, kUtf8 };

struct Console {
    std::FILE* stream = stdout;
    ConsoleEncoding encoding = ConsoleEncoding::kCodePage866;
};

// True when `fd` is a terminal whose locale encoding is UTF-8. The locale is
// only looked at, never installed: number reading and character classes stay
// those of the C locale.
bool isUtf8Terminal(int fd);

// The console for `stream`: UTF-8 on a UTF-8 terminal, code page 866 otherwise.
Console consoleFor(std::FILE* stream);

// One of the program's own texts, in the console's encoding.
void say(const Console& console, const char* text);
// Bytes from the operator or the part program, as they are.
void sayBytes(const Console& console, const char* bytes);

// Code page 866 form of the UTF-8 character at `text` (ASCII, Cyrillic А-я,
// Ё, ё; '?' for anything else); advances `text` past it.
char toCodePage866(const char*& text);

}  // namespace kvadrix
