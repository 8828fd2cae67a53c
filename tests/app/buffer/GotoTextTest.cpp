#include "GotoText.h"
#include "BufferTestSupport.h"

#include "EHexEditor.h"

#include <gtest/gtest.h>

TEST(GotoText, FormsMoveTheCaret) {
    const struct {
        const char* Text;
        int Caret;
        int Expected;
    } cases[] = {
        {"+0x100", 0x20, 0x120}, {"!0", 0x20, 0x1FFF},  {"!0x10", 0, 0x1FEF},
        {"-10", 5, 0},           {"-0x10", 0x30, 0x20}, {"1000h", 7, 0x1000},
        {"$1000", 7, 0x1000},    {"4096", 7, 0x1000},   {"777o", 0, 0x1FF},
        {"o17", 0, 15},          {"%1010", 0, 10},      {"1010%", 0, 10},
        {"99999", 3, 0x1FFF},    {"+0", 9, 9},          {"0X1f", 0, 31},
        {"-0x80000000", 9, 0},   {"!0x80000000", 9, 0}, {"+2147483647", 9, 0x1FFF},
    };
    for (const auto& c : cases) {
        auto editor = MakeBuffer(0x2000);
        editor->MoveCaretTo(c.Caret);
        EXPECT_EQ(GotoByText(*editor, c.Text), c.Expected) << c.Text;
        EXPECT_EQ(editor->CaretPosition(), c.Expected) << c.Text;
    }
}

TEST(GotoText, ParsedTargets) {
    EXPECT_EQ(ParseGotoText(GotoTextDefault), (TGotoTarget{0x100, 1}));
    EXPECT_EQ(ParseGotoText("!5"), (TGotoTarget{-5, 2}));
    EXPECT_EQ(ParseGotoText("-5"), (TGotoTarget{-5, 1}));
    EXPECT_EQ(ParseGotoText("5"), (TGotoTarget{5, 0}));
    EXPECT_EQ(ParseGotoText(""), std::nullopt);
}

TEST(GotoText, MalformedAmountMovesNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"0x1G", "Invalid character G, cannot convert using radix 10h"},
        {"12a", "'12a' is not a valid integer value"},
        {"+", "'' is not a valid integer value"},
        {"89o", "Invalid character 8, cannot convert using radix 8h"},
    };
    for (const auto& [text, message] : cases) {
        auto editor = MakeBuffer(64);
        editor->MoveCaretTo(7);
        editor->SelectRange(7, 9);
        try {
            (void)GotoByText(*editor, text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EHexEditor& error) {
            EXPECT_STREQ(error.what(), message) << text;
        }
        EXPECT_EQ(editor->CaretPosition(), 7) << text;
        EXPECT_TRUE(editor->SelectionAvailable()) << text;
    }
    auto empty = MakeBuffer(0);
    EXPECT_EQ(GotoByText(*empty, "5"), -1);
}
