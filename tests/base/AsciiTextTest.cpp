#include "AsciiText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(AsciiTextTest, SameTextFoldsOnlyAsciiLetters) {
    struct TCase {
        std::string_view a, b;
        bool same;
    };
    const TCase cases[] = {
        {"Section", "sECTION", true},
        {"", "", true},
        {".DLL", ".dll", true},
        {"key", "keys", false},
        {"[", "{", false},       // 0x5B and 0x7B differ by the case bit but are not letters
        {"@", "`", false},       // neither are 0x40 and 0x60
        {"\xC4", "\xE4", false}, // Latin-1 A and a umlaut: not ASCII, compared as they stand
        {"\xC3\x84", "\xC3\xA4", false},
        {"a\0b"sv, "A\0B"sv, true},
        {"a\0b"sv, "A\0C"sv, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ascii::SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(ascii::SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(AsciiTextTest, CaseChangeTouchesOnlyAsciiLetters) {
    // Chip names and language tags: "[", "`", "@" and Latin-1 or UTF-8 letters stay as they are, whatever
    // the process locale says about them.
    EXPECT_EQ(ascii::ToUpper("w25q64fv [1.8v] @`{"), "W25Q64FV [1.8V] @`{");
    EXPECT_EQ(ascii::ToLower("ZH-CN_RU\xC4\xC3\x84[]"), "zh-cn_ru\xC4\xC3\x84[]");
    EXPECT_EQ(ascii::ToUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_EQ(ascii::ToLower(""), "");
}

TEST(AsciiTextTest, TrimTakesOnlyTheChosenBlanksFromTheEnds) {
    EXPECT_EQ(ascii::Trim(" \t key = v \r\n"), "key = v");
    EXPECT_EQ(ascii::Trim(" \t\r\n\f\v"), "");
    EXPECT_EQ(ascii::Trim(""), "");
    EXPECT_EQ(ascii::Trim("\t a \r", " \t"), "a \r") << "a line end is not a blank of this format";
    EXPECT_EQ(ascii::Trim("\x01 x\x7F \x1F"sv, ascii::IsControlOrSpace), "x\x7F");
    EXPECT_EQ(ascii::Trim("\0x\0"sv, ascii::IsControlOrSpace), "x");
    EXPECT_EQ(ascii::Trim("\xA0x\xA0", ascii::IsControlOrSpace), "\xA0x\xA0") << "bytes above 0x7F are text";
    EXPECT_EQ(ascii::TrimStart("  x  ", ascii::IsControlOrSpace), "x  ");
    EXPECT_EQ(ascii::TrimEnd("  x  ", ascii::IsControlOrSpace), "  x");
}

} // namespace
