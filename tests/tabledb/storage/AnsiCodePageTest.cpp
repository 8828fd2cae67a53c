// The engine's 8-bit code page setting and the text helpers built on it.

#include "NqAnsiCodePage.h"
#include "NqError.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, DefaultIsWindows936) {
    EXPECT_EQ(TNqAnsiCodePage::Get(), "WINDOWS-936");
    EXPECT_EQ(TNqAnsiCodePage::FromUtf8("芯片 W25Q64"), "\xD0\xBE\xC6\xAC W25Q64");
    EXPECT_EQ(TNqAnsiCodePage::ToUtf8("\xD0\xBE\xC6\xAC"), "芯片");
    // Characters the code page lacks become '?'; bytes that are no character become U+FFFD.
    EXPECT_EQ(TNqAnsiCodePage::FromUtf8("a\xF0\x9F\x98\x80z"), "a?z");
    EXPECT_EQ(TNqAnsiCodePage::ToUtf8("a\xFFz"), "a\xEF\xBF\xBDz");
}

TEST(AnsiCodePage, SettingAnotherCodePage) {
    EXPECT_THROW(TNqAnsiCodePage::Set("NO-SUCH-CODEPAGE"), ENqDBError);
    EXPECT_EQ(TNqAnsiCodePage::Get(), "WINDOWS-936");
    TNqAnsiCodePage::Set("CP1252");
    EXPECT_EQ(TNqAnsiCodePage::FromUtf8("caf\xC3\xA9"), "caf\xE9");
    TNqAnsiCodePage::Set(TNqAnsiCodePage::kDefault);
}

TEST(AnsiCodePage, Utf16LengthAndCaseInsensitiveNames) {
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("芯片"), 2u);
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);
    EXPECT_TRUE(SameTextIgnoringCase("ChipList", "cHIPlIST"));
    EXPECT_FALSE(SameTextIgnoringCase("ChipList", "ChipLists"));
    EXPECT_TRUE(SameTextIgnoringCase("芯片", "芯片"));
}

TEST(AnsiCodePage, NamesAreStoredInTheCodePage) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, {"芯片表", {{"名称", ftString, 8, 0}}, {}});
    EXPECT_EQ(ReadCharArray(db.Image().data() + 3836, 33), "\xD0\xBE\xC6\xAC\xB1\xED");
    EXPECT_EQ(db.File->GetTableNames(), std::vector<std::string>{"芯片表"});
    TNqTableIO table(*db.File, "芯片表");
    table.OpenTable();
    EXPECT_EQ(table.FieldDefs()[0].Name, "名称");
    // A name is at most 32 bytes in the code page: 16 Chinese characters.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "表";
    EXPECT_NO_THROW(TNqDBWriter::AddTable(*db.File, {sixteen, {{"F", ftInteger, 0, 0}}, {}}));
    const std::string seventeen = sixteen + "表";
    EXPECT_THROW(TNqDBWriter::AddTable(*db.File, {seventeen, {{"F", ftInteger, 0, 0}}, {}}), ENqDBError);
}

} // namespace
