// The settings-text lines and the print options.
#include "HexTestSupport.h"
#include "THexPrintOptions.h"
#include "THexSettingsText.h"

TEST(HexSettingsText, TheListHasSixtyNineNamesComparedWithoutCase) {
    EXPECT_EQ(THexSettingsText::PublicNames().size(), 69u);
    EXPECT_TRUE(THexSettingsText::IsListed("bytesperrow"));
    EXPECT_TRUE(THexSettingsText::IsListed("COLORS.OFFSETBACKGROUND"));
    EXPECT_FALSE(THexSettingsText::IsListed("Tag"));
    EXPECT_FALSE(THexSettingsText::IsListed("BytesPerRo"));
    EXPECT_FALSE(THexSettingsText::IsListed(""));
}

TEST(HexSettingsText, LinesSplitAtTheFirstEqualsSign) {
    const auto lines = THexSettingsText::SplitLines("A=1\r\nno sign here\r\n B =x=y\rC=\n\nD= spaced ");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Name, "A");
    EXPECT_EQ(lines[0].Value, "1");
    EXPECT_EQ(lines[1].Name, "B");
    EXPECT_EQ(lines[1].Value, "x=y");
    EXPECT_EQ(lines[2].Name, "C");
    EXPECT_EQ(lines[2].Value, "");
    EXPECT_EQ(lines[3].Value, " spaced ");
    EXPECT_EQ(THexSettingsText::JoinLines({{"A", "1"}, {"B", "x=y"}}), "A=1\nB=x=y");
}

TEST(HexSettingsText, ValueTexts) {
    EXPECT_EQ(THexSettingsText::IntegerOf("-16777201"), -16777201);
    EXPECT_EQ(THexSettingsText::IntegerOf("+8"), 8);
    EXPECT_EQ(THexSettingsText::IntegerOf("4294967296"), 4294967296LL);
    for (const char* text : {"", "-", "12a", " 12", "0x10", "99999999999999999999"})
        EXPECT_FALSE(THexSettingsText::IntegerOf(text).has_value()) << text;
    EXPECT_EQ(THexSettingsText::BoolOf("true"), true);
    EXPECT_EQ(THexSettingsText::BoolOf("FALSE"), false);
    EXPECT_EQ(THexSettingsText::BoolOf("2"), true);
    EXPECT_EQ(THexSettingsText::BoolOf("0"), false);
    EXPECT_FALSE(THexSettingsText::BoolOf("yes").has_value());
}

TEST(HexPrintOptions, DefaultsCopyAndFlags) {
    THexPrintOptions options;
    EXPECT_EQ(options.MarginLeft(), 20);
    EXPECT_EQ(options.MarginTop(), 15);
    EXPECT_EQ(options.MarginRight(), 25);
    EXPECT_EQ(options.MarginBottom(), 25);
    EXPECT_EQ(options.Flags(), 6u);
    EXPECT_TRUE(options.HasFlag(THexPrintFlag::pfSelectionBold));
    EXPECT_TRUE(options.HasFlag(THexPrintFlag::pfMonochrome));

    options.SetPageHeader("head");
    options.SetPageFooter("foot");
    options.SetFlags(HexPrintFlag(THexPrintFlag::pfIncludeRuler));
    const THexPrintOptions copy = options;
    EXPECT_EQ(copy.Headers(), (THexPrintHeaders{"head", "foot"}));
    EXPECT_EQ(copy, options);

    ExpectHexError([&] { options.SetFlags(64); }, "Invalid print flags 64");
    EXPECT_EQ(options.Flags(), 32u);
}
