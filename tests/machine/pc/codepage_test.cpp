// The machine's one codec: code page 850 to UTF-8 and back, every byte of
// a malformed sequence one '?', characters the code page lacks '?'.
#include "machine/base/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both strings are raw bytes. A hex escape takes in every hex digit after it, so a letter from a
// to f right behind one needs a split literal.
struct ToCp850Case {
    const char* name;
    std::string utf8;
    std::string cp850;
};

TEST(Codepage, Utf8ToCp850) {
    // The number of question marks tells the two failures apart: the euro sign is well formed and
    // gives one for its three bytes, while the surrogate, also three bytes, gives three.
    const std::vector<ToCp850Case> cases{
        {"ASCII", "Hello, world", "Hello, world"},
        {"two-byte letters", "\xC3\xA9t\xC3\xA9", "\x82t\x82"},    // été
        {"three-byte box drawing", "\xE2\x95\x94", "\xC9"},        // U+2554
        {"a character the code page lacks", "\xE2\x82\xAC", "?"},  // the euro sign
        {"overlong slash", "\xC0\xAF", "??"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"cut off at the end", "a\xE2\x95", "a??"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
    };
    for (const ToCp850Case& c : cases) EXPECT_EQ(machine::utf8ToCp850(c.utf8), c.cp850) << c.name;
}

TEST(Codepage, EveryCharacterComesBackFromUtf8) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) {
        // Built with a count so that byte 0 is kept as a character and does not end the string.
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = machine::cp850ToUtf8(one);
        char32_t decoded = 0;
        ASSERT_EQ(machine::utf8SequenceAt(utf8, 0, decoded), utf8.size()) << b;
        EXPECT_EQ(decoded, machine::cp850ToUnicode(static_cast<unsigned char>(b))) << b;
        // Holds only while the table is one to one: if two bytes shared a character, one of them
        // could not come back.
        EXPECT_EQ(machine::cp850Of(decoded), b) << b;
        EXPECT_EQ(machine::utf8ToCp850(utf8), one) << b;
    }
}

struct EncodeCase {
    char32_t codePoint;
    std::string utf8;
};

// The values sit on both sides of each change of length: 7Fh and 80h, 7FFh and 800h, FFFFh and
// 10000h, and then the last code point.
TEST(Codepage, AppendUtf8AtEachLength) {
    const std::vector<EncodeCase> cases{
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const EncodeCase& c : cases) {
        // The leading "x" shows that the encoder appends and keeps what was there. It also makes
        // the decoder start at offset 1, not at the beginning.
        std::string out = "x";
        machine::appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.utf8) << std::hex << static_cast<std::uint32_t>(c.codePoint);
        char32_t back = 0;
        EXPECT_EQ(machine::utf8SequenceAt(out, 1, back), c.utf8.size());
        EXPECT_EQ(back, c.codePoint);
    }
}

struct ReadingCase {
    const char* name;
    std::string bytes;
    // A length of 0 means the sequence is refused.
    std::size_t strictLength;
    std::size_t lenientLength;
    char32_t lenientCodePoint;
};

// Lenient reading takes what Strict refuses as malformed only for its form,
// never a cut-off sequence or a stray continuation byte.
TEST(Codepage, StrictAndLenientReading) {
    // The lenient values are the plain payload bits. C0 AE carries 00000 and 101110, which is 2Eh,
    // the dot; F4 90 80 80 gives 110000h, one past the last code point.
    const std::vector<ReadingCase> cases{
        {"well-formed", "\xC3\xA9", 2, 2, 0xE9},
        {"overlong dot", "\xC0\xAE", 0, 2, U'.'},
        {"surrogate", "\xED\xA0\x80", 0, 3, 0xD800},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 4, 0x110000},
        {"cut off", "\xE2\x95", 0, 0, 0},
        {"stray continuation byte", "\x80", 0, 0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0, 0},
    };
    for (const ReadingCase& c : cases) {
        char32_t u = 0;
        EXPECT_EQ(machine::utf8SequenceAt(c.bytes, 0, u), c.strictLength) << c.name;
        // Cleared so that a value left by the strict reading can't pass for the lenient result.
        u = 0;
        EXPECT_EQ(machine::utf8SequenceAt(c.bytes, 0, u, machine::Utf8Reading::Lenient), c.lenientLength)
            << c.name;
        // A refused sequence has no code point to compare, so the zeros in those rows are never
        // checked.
        if (c.lenientLength != 0) {
            EXPECT_EQ(u, c.lenientCodePoint) << c.name;
        }
    }
}

}  // namespace
