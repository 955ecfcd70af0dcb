// Code page 866 and UTF-8: the two encodings part programs and consoles use.
// Part programs come from CAM stations in code page 866, or from newer
// editors in UTF-8; a report that must be UTF-8 (JSON, SARIF) reads a text
// that is not well-formed UTF-8 as code page 866.
#pragma once

#include <string>
#include <string_view>

namespace kvadrix::encoding {

// The code point of a byte in code page 866.
char32_t fromCodePage866(unsigned char byte);

// The code page 866 byte of a code point; '?' for one it lacks.
unsigned char toCodePage866(char32_t codePoint);

// Appends the UTF-8 form of a code point below 0x110000 that is not a surrogate.
void appendUtf8(std::string& out, char32_t codePoint);
// The same into `out`, which has room for 4 bytes; returns how many it took.
std::size_t putUtf8(char* out, char32_t codePoint);

// The length of the well-formed UTF-8 sequence at `text[at]` (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);
bool isUtf8(std::string_view text);

// `bytes` as UTF-8: a text that is well-formed UTF-8 stays as it is, any
// other is read as code page 866 from its first byte to its last.
std::string toUtf8(std::string_view bytes);

// UTF-8 text in code page 866, '?' for what code page 866 lacks.
std::string toCodePage866(std::string_view utf8);

// A file name as the programs' text lines show it, so that it can neither
// break a line nor command the terminal: a C0 control and DEL as C writes
// them (\a \b \t \n \v \f \r by letter, any other in octal: \033 for ESC,
// \177 for DEL), a C1 control in UTF-8 (U+0080 to U+009F, the bytes C2 80 to
// C2 9F) as \x80 to \x9f; every other byte as it is, a backslash included.
std::string escapedName(std::string_view name);

// Whether the locale of character types (LC_ALL, LC_CTYPE, LANG) names code
// page 866 (CP866, IBM866) as its codeset; a locale that is named but not
// installed still tells it by its name. The locale is only looked at, never
// installed.
bool localeIsCodePage866();

}  // namespace kvadrix::encoding
