// The core's encoding module: RFC 3629's well-formed UTF-8, and text that is
// not read as code page 866.
#include <gtest/gtest.h>

#include <string>

#include "Encoding.h"

namespace kvadrix::test {
namespace {

TEST(Encoding, OnlyWellFormedUtf8IsTakenAsIt) {
    struct Case {
        const char* name;
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        {"ASCII", "G1 X5", true},
        {"Cyrillic", "\xD0\x96", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"surrogate", "\xED\xA0\x80", false},
        {"overlong three", "\xE0\x80\x80", false},
        {"overlong two", "\xC0\xAF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated", "\xE2\x82", false},
        {"truncated at the end", "X\xF0\x9F\x98", false},
        {"lone continuation", "\x80", false},
        {"never a lead", "\xFF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.wellFormed, encoding::isUtf8(c.bytes)) << c.name;
        std::string utf8 = encoding::toUtf8(c.bytes);
        EXPECT_TRUE(encoding::isUtf8(utf8)) << c.name;
        EXPECT_EQ(c.wellFormed, c.bytes == utf8) << c.name;
    }
    // Code page 866 one byte at a time, from the first byte to the last.
    EXPECT_EQ("\xD1\x80\xD0\xB0 \xE2\x94\x82", encoding::toUtf8("\xE0\xA0 \xB3"));
    EXPECT_EQ("\xD0\x81\xC2\xA0", encoding::toUtf8("\xF0\xFF"));
}

// A name on a text line can neither break the line nor command the
// terminal; everything else of it stays as it was.
TEST(Encoding, ControlsInANameAreEscaped) {
    struct Case {
        const char* name;
        std::string bytes, shown;
    };
    const Case cases[] = {
        // --- C0 controls and DEL
        {"line feed", "a\nb.up", "a\\nb.up"},
        {"CR, tab, BEL, BS, VT, FF", "\r\t\a\b\v\f", "\\r\\t\\a\\b\\v\\f"},
        {"an OSC sequence", "\x1b]0;owned\x07.up", "\\033]0;owned\\a.up"},
        {"other C0 and DEL", std::string("\x01\x1f\x7f", 3), "\\001\\037\\177"},
        // --- C1 controls, written in UTF-8
        {"CSI", "a\xC2\x9b" "31m", "a\\x9b31m"},
        {"first and last C1", "\xC2\x80\xC2\x9f", "\\x80\\x9f"},
        // --- left as they are
        {"plain", "PART1.UP", "PART1.UP"},
        {"a Windows path", "C:\\WORK\\P1.UP", "C:\\WORK\\P1.UP"},
        {"Cyrillic in UTF-8", "\xD0\x94\xD0\x95\xD0\xA2.up", "\xD0\x94\xD0\x95\xD0\xA2.up"},
        {"Cyrillic in code page 866", "\x84\x85\x92\x9B.up", "\x84\x85\x92\x9B.up"},
        {"no-break space U+00A0", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"a lone C2 at the end", "a\xC2", "a\xC2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, encoding::escapedName(c.bytes)) << c.name;
}

TEST(Encoding, CodePage866BothWays) {
    for (int byte = 0; byte < 256; ++byte) {
        std::string one(1, char(byte)), utf8 = encoding::toUtf8(byte < 0x80 ? one : one + "\xFF");
        EXPECT_EQ(byte < 0x80 ? one : one + "\xFF", encoding::toCodePage866(utf8)) << byte;
    }
    EXPECT_EQ("?", encoding::toCodePage866("\xE2\x82\xAC"));  // the euro sign is not in code page 866
    EXPECT_EQ("??", encoding::toCodePage866("\xED\xA0"));
}

}  // namespace
}  // namespace kvadrix::test
