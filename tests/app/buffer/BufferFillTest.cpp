#include "BufferFill.h"
#include "BufferTestSupport.h"
#include "EFillInputError.h"

#include "EHexEditor.h"

#include <gtest/gtest.h>

#include <set>

TEST(BufferFill, HexTrimAndAddressText) {
    const std::pair<const char*, const char*> trims[] = {
        {"00000000", "0"}, {"00", "0"}, {"000000FF", "FF"}, {"00100000", "100000"},
        {"A0", "A0"},      {"0", "0"},  {"", ""},
    };
    for (const auto& [text, trimmed] : trims)
        EXPECT_EQ(HexTrim(text), trimmed) << text;
    EXPECT_EQ(AddressText(0), "0");
    EXPECT_EQ(AddressText(255), "FF");
    EXPECT_EQ(AddressText(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(RangeCaption("范围(0x00000000-0x%s)", 0x3FFFF), "范围(0x00000000-0x3FFFF)");
    EXPECT_EQ(RangeCaption("Range (0x%s-0x%s)", 0xFF), "Range (0x0-0xFF)");
}

TEST(BufferFill, KeyFilterPassesHexDigitsAndBackspace) {
    for (char32_t c : {U'0', U'9', U'a', U'f', U'A', U'F', char32_t{8}})
        EXPECT_TRUE(IsHexKey(c)) << static_cast<int>(c);
    for (char32_t c : {U'g', U'G', U' ', U'x', U'-', U'\r', U'０', char32_t{0x141}})
        EXPECT_FALSE(IsHexKey(c)) << static_cast<int>(c);
}

TEST(BufferFill, RangeChecksOnOk) {
    // A 256-byte buffer: MaxAddress FF.
    const struct {
        const char* Begin;
        const char* End;
        TFillRangeCheck Result;
    } cases[] = {
        {"0", "FF", TFillRangeCheck::frOk},          {"FE", "ff", TFillRangeCheck::frOk},
        {"10", "10", TFillRangeCheck::frBeginRange}, {"20", "10", TFillRangeCheck::frBeginRange},
        {"0", "100", TFillRangeCheck::frEndRange},   {"200", "100", TFillRangeCheck::frEndRange},
        {"FF", "FF", TFillRangeCheck::frBeginRange}, {"0", "FFFFFFFF", TFillRangeCheck::frEndRange},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFillRange(c.Begin, c.End, 0xFF), c.Result) << c.Begin << ".." << c.End;
    for (const char* bad : {"", "1G", "123456789", " 1"}) {
        try {
            (void)CheckFillRange("0", bad, 0xFF);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EFillInputError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(BufferFill, PatternsOverTheirRange) {
    using V = std::vector<uint8_t>;
    const struct {
        const char* Name;
        TFillDialogValues Values;
        V Expected; // the first bytes of a 16-byte buffer of 0xEE
    } cases[] = {
        {"8-bit constant", {TFillMode::fmConstant8, "5A", "FFFF", "1", "3"}, {0xEE, 0x5A, 0x5A, 0x5A, 0xEE}},
        {"8-bit constant, one digit", {TFillMode::fmConstant8, "7", "FFFF", "0", "1"}, {0x07, 0x07, 0xEE}},
        {"8-bit constant, empty field", {TFillMode::fmConstant8, "", "1234", "0", "1"}, {0xFF, 0xFF, 0xEE}},
        {"16-bit constant",
         {TFillMode::fmConstant16, "FF", "1234", "0", "7"},
         {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xEE}},
        {"16-bit constant 12AB",
         {TFillMode::fmConstant16, "FF", "12ab", "2", "3"},
         {0xEE, 0xEE, 0xAB, 0x12, 0xEE}},
        {"16-bit constant, three digits",
         {TFillMode::fmConstant16, "FF", "123", "0", "1"},
         {0x23, 0x01, 0xEE}},
        {"16-bit constant, odd range stops at End",
         {TFillMode::fmConstant16, "FF", "1234", "0", "2"},
         {0x34, 0x12, 0x34, 0xEE}},
        {"16-bit sequence",
         {TFillMode::fmSequence16, "FF", "FFFF", "0", "7"},
         {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xEE}},
        {"8-bit sequence from the range start",
         {TFillMode::fmSequence8, "FF", "FFFF", "3", "6"},
         {0xEE, 0xEE, 0xEE, 0x00, 0x01, 0x02, 0x03, 0xEE}},
    };
    for (const auto& c : cases) {
        auto editor = MakeBuffer(16, 0xEE);
        FillBuffer(*editor, MakeFillPlan(c.Values), {});
        const V bytes = Bytes(*editor);
        EXPECT_EQ(V(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.Expected.size())),
                  c.Expected)
            << c.Name;
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(c.Expected.size()), bytes.end(),
                                [](uint8_t b) { return b == 0xEE; }))
            << c.Name;
        EXPECT_TRUE(editor->DataModified()) << c.Name;
        EXPECT_FALSE(editor->UndoAvailable()) << c.Name;
    }
}

TEST(BufferFill, WholeBufferAndLongSequences) {
    // The dialog's defaults on a 256-byte buffer: 0..FF with 8-bit constant FF.
    auto blank = MakeBuffer(256, 0x00);
    FillBuffer(*blank, MakeFillPlan({TFillMode::fmConstant8, "FF", "FFFF", "0", AddressText(255)}), {});
    EXPECT_EQ(Bytes(*blank), std::vector<uint8_t>(256, 0xFF));

    // Sequences wrap after 255, also across the pieces the fill is written in.
    auto editor = MakeBuffer(0x1000, 0xEE);
    FillBuffer(*editor, MakeFillPlan({TFillMode::fmSequence8, "", "", "0", "FFF"}), {});
    for (int i = 0; i < 0x1000; ++i)
        ASSERT_EQ(editor->GetByte(i), i % 256) << i;
    FillBuffer(*editor, MakeFillPlan({TFillMode::fmSequence16, "", "", "1", "FFF"}), {});
    EXPECT_EQ(editor->GetByte(0), 0x00);
    for (int i = 1; i < 0x1000; ++i)
        ASSERT_EQ(editor->GetByte(i), (i - 1) % 2 == 0 ? ((i - 1) / 2) % 256 : 0) << i;
}

TEST(BufferFill, RandomBytesAreUniformOverAllValues) {
    const int size = 64 * 1024;
    auto editor = MakeBuffer(size, 0x00);
    FillBuffer(*editor, MakeFillPlan({TFillMode::fmRandom, "", "", "0", AddressText(size - 1)}), {});
    std::array<int, 256> counts{};
    for (uint8_t b : Bytes(*editor))
        ++counts[b];
    std::set<int> highNibbles, lowNibbles;
    for (int value = 0; value < 256; ++value) {
        if (counts[value] > 0) {
            highNibbles.insert(value >> 4);
            lowNibbles.insert(value & 0x0F);
        }
        // 256 expected per value; far outside 256 +- 100 is no uniform generator (about 6 sigma).
        EXPECT_NEAR(counts[value], 256, 100) << value;
    }
    EXPECT_EQ(highNibbles.size(), 16u);
    EXPECT_EQ(lowNibbles.size(), 16u);

    // Two fills do not repeat each other.
    const std::vector<uint8_t> first = Bytes(*editor);
    FillBuffer(*editor, MakeFillPlan({TFillMode::fmRandom, "", "", "0", AddressText(size - 1)}), {});
    EXPECT_NE(Bytes(*editor), first);
}

TEST(BufferFill, ProgressAtEveryKibibyteAndAtTheEnd) {
    auto editor = MakeBuffer(10000);
    std::vector<int> reports;
    FillBuffer(*editor, MakeFillPlan({TFillMode::fmConstant8, "00", "", "10", "270F"}),
               [&](int Percent) { reports.push_back(Percent); });
    // 9990 bytes: 9 full kibibytes, then the end.
    ASSERT_EQ(reports.size(), 10u);
    EXPECT_EQ(reports[0], 10);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 100);
}

TEST(BufferFill, BadPatternOrRangeOutsideTheData) {
    EXPECT_THROW((void)MakeFillPlan({TFillMode::fmConstant8, "XY", "", "0", "1"}), EFillInputError);
    EXPECT_THROW((void)MakeFillPlan({TFillMode::fmConstant16, "", "12345", "0", "1"}), EFillInputError);
    auto editor = MakeBuffer(16, 0xEE);
    EXPECT_THROW(FillBuffer(*editor, MakeFillPlan({TFillMode::fmConstant8, "00", "", "0", "10"}), {}),
                 EHexEditor);
    EXPECT_EQ(Bytes(*editor), std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(FillTimingText("%s - 用时: %s", "填充", 1250), "填充 - 用时: 00:00:01.250");
}

TEST(BufferSwap, ExchangesTheTwoBytesAtTheCaret) {
    auto editor = MakeBuffer(6);
    const uint8_t data[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    editor->WriteRange(data, 0, 6);
    editor->SetDataModified(false);
    editor->MoveCaretTo(4);
    SwapBytesAtCaret(*editor);
    EXPECT_EQ(Bytes(*editor), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x66, 0x55}));
    EXPECT_EQ(editor->CaretPosition(), 4);
    EXPECT_FALSE(editor->DataModified());
    EXPECT_FALSE(editor->SelectionAvailable());
    EXPECT_FALSE(editor->UndoAvailable());

    // On the last byte nothing changes.
    editor->MoveCaretTo(5);
    EXPECT_THROW(SwapBytesAtCaret(*editor), EHexEditor);
    EXPECT_EQ(Bytes(*editor), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x66, 0x55}));
}
