// How the emulated flash takes addresses: 3-byte mode reaching the lowest 16 MiB, EN4B/EX4B and the
// 4-byte commands by the part's methods, and the mode lost with power.
#include "SimAddressMode.h"
#include "SimFlash.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t MiB = 1u << 20;

TEST(SimAddressMode, CommandsByMethodAndMode) {
    struct Case {
        const char* Name;
        uint32_t Size;
        TAddr4Method Methods;
        bool Switches;      // EN4B/EX4B understood
        bool FourByteCodes; // 0x13 and friends understood
    };
    const Case cases[] = {
        {"16 MiB", 16 * MiB, TAddr4Method::both, false, false},
        {"32 MiB, both", 32 * MiB, TAddr4Method::both, true, true},
        {"32 MiB, EN4B only", 32 * MiB, TAddr4Method::en4b, true, false},
        {"256 MiB, 4-byte commands only", 256 * MiB, TAddr4Method::opcodes, false, true},
    };
    for (const auto& c : cases) {
        TSimAddressMode mode(c.Size, c.Methods);
        const auto read4 = mode.Decode(0x13);
        EXPECT_EQ(read4.opcode, c.FourByteCodes ? 0x03 : 0x13) << c.Name;
        EXPECT_EQ(read4.addressBytes, c.FourByteCodes ? 4u : 3u) << c.Name;
        const std::pair<uint8_t, uint8_t> pairs[] = {{0x0C, 0x0B}, {0x12, 0x02}, {0x21, 0x20}, {0xDC, 0xD8}};
        for (const auto& [fourByte, threeByte] : pairs)
            EXPECT_EQ(mode.Decode(fourByte).opcode, c.FourByteCodes ? threeByte : fourByte) << c.Name;
        EXPECT_EQ(mode.Decode(0x03).addressBytes, 3u) << c.Name;

        EXPECT_EQ(mode.Switch(0xB7), c.Switches) << c.Name;
        EXPECT_EQ(mode.FourByteMode(), c.Switches) << c.Name;
        EXPECT_EQ(mode.Decode(0x03).addressBytes, c.Switches ? 4u : 3u) << c.Name;
        EXPECT_EQ(mode.Decode(0x02).addressBytes, c.Switches ? 4u : 3u) << c.Name;
        EXPECT_FALSE(mode.Switch(0x06)) << c.Name;
        EXPECT_EQ(mode.Switch(0xE9), c.Switches) << c.Name;
        EXPECT_FALSE(mode.FourByteMode()) << c.Name;

        // The mode holds until power is lost.
        mode.Switch(0xB7);
        mode.PowerCycle();
        EXPECT_FALSE(mode.FourByteMode()) << c.Name;
    }
}

TEST(SimAddressMode, ThreeByteAddressesReachTheLowest16MiBOnly) {
    TSimAddressMode mode(256 * MiB, TAddr4Method::both);
    const uint8_t top3[] = {0xFF, 0xFF, 0xFF};
    const uint8_t above[] = {0x01, 0x00, 0x00, 0x00};
    const uint8_t last[] = {0x0F, 0xFF, 0xFF, 0xFF};
    const uint8_t beyond[] = {0x10, 0x00, 0x00, 0x05};
    EXPECT_EQ(mode.Address(top3, 3), 0x00FFFFFFu);
    EXPECT_EQ(mode.Reach(3), 16 * MiB) << "sequential reads wrap at 16 MiB";
    EXPECT_EQ(mode.Address(above, 4), 0x01000000u);
    EXPECT_EQ(mode.Address(last, 4), 0x0FFFFFFFu);
    EXPECT_EQ(mode.Address(beyond, 4), 5u) << "past the chip the address wraps to its start";
    EXPECT_EQ(mode.Reach(4), 256 * MiB);

    TSimAddressMode small(8 * MiB, TAddr4Method::both);
    EXPECT_EQ(small.Address(top3, 3), 8 * MiB - 1);
    EXPECT_EQ(small.Reach(3), 8 * MiB);
}

// The flash itself: a 32 MiB part reads its lowest 16 MiB in 3-byte mode (wrapping there), its whole
// size after EN4B or with 0x13, and is back in 3-byte mode after EX4B or a power cycle.
TEST(SimAddressMode, AFlashAbove16MiBAnswersByItsMode) {
    TSpiConfig config;
    config.size = 32 * MiB;
    TSimFlash flash(config);
    const uint8_t marks[] = {0xA0, 0xA1, 0xA2};
    flash.WriteContent(0x00FFFFFF, 1, &marks[0]);
    flash.WriteContent(0x00000000, 1, &marks[1]);
    flash.WriteContent(0x01000000, 1, &marks[2]);
    auto send = [&](std::vector<uint8_t> frame) {
        flash.Transfer(frame.data(), frame.size(), 0);
        return frame;
    };

    auto answer = send({0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(answer[4], 0xA0);
    EXPECT_EQ(answer[5], 0xA1) << "3-byte mode wraps at 16 MiB";
    answer = send({0x13, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(answer[5], 0xA0);
    EXPECT_EQ(answer[6], 0xA2) << "the 4-byte read runs on past 16 MiB";

    send({0xB7, 0x00}); // not alone: no switch
    EXPECT_FALSE(flash.FourByteMode());
    send({0xB7});
    EXPECT_TRUE(flash.FourByteMode());
    answer = send({0x0B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(answer[6], 0xA2);
    send({0xE9});
    EXPECT_FALSE(flash.FourByteMode());
    send({0xB7});
    flash.PowerCycle();
    EXPECT_FALSE(flash.FourByteMode()) << "the mode does not survive a power cycle";

    // Programming and erasing above 16 MiB in 4-byte mode.
    send({0xB7});
    send({0x06});
    send({0x02, 0x01, 0x00, 0x00, 0x10, 0x5A});
    uint8_t cell = 0;
    flash.CatchUp(UINT64_MAX / 2);
    flash.ReadContent(0x01000010, 1, &cell);
    EXPECT_EQ(cell, 0x5A);
    flash.ReadContent(0x00000010, 1, &cell);
    EXPECT_EQ(cell, 0xFF) << "the page landed in the lowest 16 MiB";
}

} // namespace
