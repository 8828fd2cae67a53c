#include "SfdpTable.h"

#include <gtest/gtest.h>

namespace {

// Reads from Space; anything past it floats high, as on the bus. Counts the bytes asked for.
struct SpaceReader {
    std::vector<uint8_t> Space;
    size_t BytesRead = 0;
    bool Fails = false;

    TSfdpReader Reader() {
        return [this](uint32_t Address, std::span<uint8_t> Into) {
            BytesRead += Into.size();
            for (size_t i = 0; i < Into.size(); ++i)
                Into[i] = Address + i < Space.size() ? Space[Address + i] : 0xFF;
            return !Fails;
        };
    }
};

const std::vector<TSfdpEraseType> StandardErase = {{4096, 0x20}, {32768, 0x52}, {65536, 0xD8}};

TEST(SfdpTable, BuiltTablesReadBackAsTheirFacts) {
    struct Case {
        uint64_t Size;
        uint32_t Page;
        TSfdpAddressMode Mode;
    };
    const Case cases[] = {{65536, 256, TSfdpAddressMode::ThreeByte},
                          {16777216, 256, TSfdpAddressMode::ThreeByte},
                          {33554432, 256, TSfdpAddressMode::ThreeOrFourByte},
                          {268435456, 512, TSfdpAddressMode::FourByte}};
    for (const auto& c : cases) {
        SpaceReader reader{BuildSfdpTable(c.Size, c.Page, StandardErase, c.Mode)};
        const TSfdpFacts facts = ReadSfdpTable(reader.Reader());
        EXPECT_TRUE(facts.Present) << c.Size << " " << facts.Note;
        EXPECT_EQ(facts.DensityBytes, c.Size);
        EXPECT_EQ(facts.PageSize, c.Page);
        EXPECT_EQ(facts.AddressMode, c.Mode);
        EXPECT_EQ(facts.EraseTypes, StandardErase);
        EXPECT_EQ(facts.MajorRevision, 1);
    }
}

TEST(SfdpTable, DensityAsAPowerOfTwoAndTheOldFourKiBErase) {
    SpaceReader reader{BuildSfdpTable(8388608, 256, StandardErase, TSfdpAddressMode::ThreeByte)};
    auto& bfpt = reader.Space;
    // 2^33 bits = 1 GiB written in the power form, and no erase types in double words 8 and 9.
    bfpt[0x34] = 33, bfpt[0x35] = 0, bfpt[0x36] = 0, bfpt[0x37] = 0x80;
    std::fill(bfpt.begin() + 0x4C, bfpt.begin() + 0x54, 0x00);
    const TSfdpFacts facts = ReadSfdpTable(reader.Reader());
    ASSERT_TRUE(facts.Present) << facts.Note;
    EXPECT_EQ(facts.DensityBytes, 1ULL << 30);
    EXPECT_EQ(facts.EraseTypes, (std::vector<TSfdpEraseType>{{4096, 0x20}}));
}

TEST(SfdpTable, GarbageIsIgnoredWithANote) {
    const auto good = BuildSfdpTable(8388608, 256, StandardErase, TSfdpAddressMode::ThreeByte);
    struct Case {
        const char* What;
        size_t At;
        std::vector<uint8_t> Bytes;
    };
    const Case cases[] = {
        {"wrong signature", 0, {'S', 'F', 'D', 'Q'}},
        {"unknown major revision", 5, {2}},
        {"pointer past the parameter space", 0x0C, {0xF0, 0xFF, 0xFF}},
        {"pointer into the header", 0x0C, {0x04, 0x00, 0x00}},
        {"table too short for erase types", 0x0B, {4}},
        {"no basic table among the headers", 0x08, {0x81}},
        {"density of zero bits", 0x34, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"density beyond any serial flash", 0x34, {0x22, 0x00, 0x00, 0x80}},
        {"absurd power-of-two density", 0x34, {0x7F, 0x00, 0x00, 0x80}},
        {"reserved address width", 0x32, {0x07}},
    };
    for (const auto& c : cases) {
        SpaceReader reader{good};
        std::copy(c.Bytes.begin(), c.Bytes.end(), reader.Space.begin() + static_cast<std::ptrdiff_t>(c.At));
        const TSfdpFacts facts = ReadSfdpTable(reader.Reader());
        EXPECT_FALSE(facts.Present) << c.What;
        EXPECT_FALSE(facts.Note.empty()) << c.What;
        EXPECT_LE(reader.BytesRead, 8u + 8 * 8 + SfdpBasicTableMaxDwords * 4) << c.What;
    }
}

TEST(SfdpTable, AChipWithoutATableGivesNoNote) {
    for (const uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
        SpaceReader reader{std::vector<uint8_t>(64, fill)};
        const TSfdpFacts facts = ReadSfdpTable(reader.Reader());
        EXPECT_FALSE(facts.Present);
        EXPECT_TRUE(facts.Note.empty());
    }
    SpaceReader failing{BuildSfdpTable(8388608, 256, StandardErase, TSfdpAddressMode::ThreeByte)};
    failing.Fails = true;
    EXPECT_FALSE(ReadSfdpTable(failing.Reader()).Present);
}

TEST(SfdpTable, EraseTypesLargerThanTheChipAreLeftOut) {
    SpaceReader reader{
        BuildSfdpTable(65536, 256, {{{4096, 0x20}, {262144, 0xDC}}}, TSfdpAddressMode::ThreeByte)};
    const TSfdpFacts facts = ReadSfdpTable(reader.Reader());
    ASSERT_TRUE(facts.Present);
    EXPECT_EQ(facts.EraseTypes, (std::vector<TSfdpEraseType>{{4096, 0x20}}));
    EXPECT_FALSE(facts.Note.empty());
}

} // namespace
