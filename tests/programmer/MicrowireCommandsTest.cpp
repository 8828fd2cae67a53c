// The Microwire entry points as the program binds and calls them: all three or none, and the
// instructions the chip operations send, as opcode and address fields.
#include "MicrowireCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct TCall {
    uint32_t format, opcode, address, word;
};
std::vector<TCall> Calls;
std::set<unsigned> Missing;

int32_t Transfer(uint32_t, uint32_t Format, uint32_t Opcode, uint32_t Address, uint8_t* Word) {
    Calls.push_back(
        {Format, Opcode, Address, Word == nullptr ? 0xFFFFFFFFu : uint32_t{Word[0]} | Word[1] << 8});
    return 1;
}
int32_t WaitReady(uint32_t, uint32_t) {
    return 1;
}
int32_t Read(uint32_t, uint32_t Format, uint32_t Address, uint32_t Length, uint8_t*) {
    Calls.push_back({Format, DRIVER_MICROWIRE_READ, Address, Length});
    return 1;
}

void* Export(unsigned Ordinal) {
    if (Missing.count(Ordinal) != 0)
        return nullptr;
    const TMicrowireApi api{Transfer, WaitReady, Read};
    return MicrowireEntryByOrdinal(api, Ordinal);
}

TEST(MicrowireBindingTest, AllThreeEntryPointsOrNone) {
    Missing.clear();
    EXPECT_TRUE(TMicrowireApi::Bind(Export).Available());
    for (unsigned ordinal : {DRIVER_ORDINAL_MICROWIRE_TRANSFER, DRIVER_ORDINAL_MICROWIRE_WAIT_READY,
                             DRIVER_ORDINAL_MICROWIRE_READ}) {
        Missing = {ordinal};
        const TMicrowireApi api = TMicrowireApi::Bind(Export);
        EXPECT_FALSE(api.Available()) << ordinal;
        EXPECT_EQ(api.Transfer, nullptr) << ordinal;
    }
    Missing.clear();
}

TEST(MicrowireCommandsTest, InstructionsForBothOrganisations) {
    const TMicrowireApi api = TMicrowireApi::Bind(Export);
    const TMicrowireFormat x8{9, false}; // 93C66 with ORG low
    const TMicrowireFormat x16{8, true}; // and high
    Calls.clear();
    const uint8_t word[2] = {0x34, 0x12};
    ASSERT_TRUE(MicrowireEnableWrite(api, 0, x8));
    ASSERT_TRUE(MicrowireDisableWrite(api, 0, x16));
    ASSERT_TRUE(MicrowireEraseAll(api, 0, x8));
    ASSERT_TRUE(MicrowireWriteWord(api, 0, x8, 0x1A5, word));
    ASSERT_TRUE(MicrowireWriteWord(api, 0, x16, 0x1A4, word)); // byte 0x1A4 is word 0xD2
    ASSERT_TRUE(MicrowireRead(api, 0, x16, 4, 8, nullptr));
    const std::vector<std::vector<uint32_t>> expected{
        {9, DRIVER_MICROWIRE_EXTENDED, 0x180, 0xFFFFFFFF}, // EWEN: 11 then seven don't-cares
        {8 | DRIVER_MICROWIRE_ORG16, DRIVER_MICROWIRE_EXTENDED, 0x00, 0xFFFFFFFF}, // EWDS
        {9, DRIVER_MICROWIRE_EXTENDED, 0x100, 0xFFFFFFFF},                         // ERAL: 10
        {9, DRIVER_MICROWIRE_WRITE, 0x1A5, 0x0034}, // one byte of an 8-bit part
        {8 | DRIVER_MICROWIRE_ORG16, DRIVER_MICROWIRE_WRITE, 0xD2, 0x1234},
        {8 | DRIVER_MICROWIRE_ORG16, DRIVER_MICROWIRE_READ, 4, 8}};
    ASSERT_EQ(Calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((std::vector<uint32_t>{Calls[i].format, Calls[i].opcode, Calls[i].address, Calls[i].word}),
                  expected[i])
            << i;
}

TEST(MicrowireCommandsTest, AddressBitsOfTheStandardDensities) {
    const uint32_t sizes[] = {32, 128, 256, 512, 1024, 2048};
    const uint32_t x8[] = {7, 7, 9, 9, 11, 11};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(MicrowireAddressBits(sizes[i], false), x8[i]) << sizes[i];
        EXPECT_EQ(MicrowireAddressBits(sizes[i], true), x8[i] - 1) << sizes[i];
    }
    for (const uint32_t size : {0u, 64u, 4096u, 8192u})
        EXPECT_EQ(MicrowireAddressBits(size, false), 0u) << size;
}

TEST(MicrowireFormatTest, DecodesOnlyFormatsAPartCanHave) {
    EXPECT_EQ(TMicrowireFormat::Decode(9)->AddressBits, 9u);
    EXPECT_TRUE(TMicrowireFormat::Decode(8 | DRIVER_MICROWIRE_ORG16)->Org16);
    for (const uint32_t code : {0u, 1u, 17u, 31u, 9u | 0x200u, 9u | 0x80000000u})
        EXPECT_FALSE(TMicrowireFormat::Decode(code).has_value()) << code;
    const TMicrowireFormat x16{6, true};
    EXPECT_TRUE(x16.CoversWords(0, 128));
    EXPECT_FALSE(x16.CoversWords(0, 130)) << "past word 63";
    EXPECT_FALSE(x16.CoversWords(1, 2)) << "half a word";
    EXPECT_FALSE(x16.CoversWords(0xFFFFFFFE, 4)) << "wraps";
    EXPECT_TRUE(x16.SendsWord(DRIVER_MICROWIRE_EXTENDED, 0x10)) << "WRAL";
    EXPECT_FALSE(x16.SendsWord(DRIVER_MICROWIRE_EXTENDED, 0x30)) << "EWEN";
}

} // namespace
