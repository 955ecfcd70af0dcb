// The console: where the program's own texts go and how they are encoded.
// The texts are written in the source as UTF-8. Every file or pipe, and a
// terminal whose locale is code page 866, gets them in code page 866, the
// console encoding the CAM stations expect; other terminals get UTF-8, and
// a Windows console gets them through its Unicode calls, whatever its code
// page.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kvadrix {

enum class ConsoleEncoding {
    kCodePage866,
    kUtf8,
    kUnicode,  // a Windows console: the UTF-8 text goes through its Unicode calls
};

// The longest block sayBlock shows (a block is at most 98 characters).
inline constexpr std::size_t kShownBlockLimit = 128;

struct Console {
    std::FILE* stream = stdout;
    ConsoleEncoding encoding = ConsoleEncoding::kCodePage866;
};

// True when `stream` is a terminal whose locale does not name code page 866
// (CP866, IBM866) as its encoding: such terminals, a C or POSIX locale
// included, get UTF-8. The locale is only looked at, never installed: number
// reading and character classes stay those of the C locale.
bool isUtf8Terminal(std::FILE* stream);

// The dialogue's console for `stream`: code page 866 for a file or a pipe
// and on a code page 866 terminal, UTF-8 on every other terminal, Unicode
// on a Windows console.
Console consoleFor(std::FILE* stream);

// The companion programs' rule: UTF-8 on every stream (a terminal, a pipe,
// a file) unless the locale's codeset is code page 866; Unicode on a
// Windows console.
Console companionConsoleFor(std::FILE* stream);

// One of the program's own texts, in the console's encoding.
void say(const Console& console, const char* text);
// Bytes from the operator, as they are (on a Unicode console read as UTF-8,
// or as code page 866 where they are no UTF-8).
void sayBytes(const Console& console, const char* bytes);
// A block of the part program, shown and never obeyed: a control character
// (C0 but tab, DEL, and on a UTF-8 or Unicode console U+0080 to U+009F and
// the bidirectional controls: U+202A to U+202E, U+2066 to U+2069, the marks
// U+200E, U+200F and U+061C, the separators U+2028 and U+2029) shows as '?'.
// The block's own line end, LF or CR LF, stays.
void sayBlock(const Console& console, const char* block);

// Code page 866 form of the UTF-8 character at `text` ('?' for a character
// code page 866 lacks, and for a byte that begins no well-formed character);
// advances `text` past it.
char toCodePage866(const char*& text);

}  // namespace kvadrix
