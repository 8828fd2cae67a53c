// The 93-series part at the pin level, against its data sheets (Microchip 93xx46/56/66, Atmel AT93Cxx):
// the instruction bits it takes, what it answers, its write protection and its busy/ready report.
#include "SimConfig.h"
#include "SimMicrowire.h"
#include "SimMicrowireClocking.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The opcode values of the two bits that follow the start bit. Extended (0) puts its own code in
// the address bits; see Ext.
constexpr uint32_t Read = 2, Write = 1, Erase = 3, Extended = 0;

// The model must be a name MicrowirePartNamed finds, because its result is dereferenced directly.
// The size comes from that lookup.
TMicrowireConfig Part(const std::string& model, uint32_t org) {
    TMicrowireConfig config;
    config.present = true;
    config.model = model;
    config.size = MicrowirePartNamed(model)->size;
    config.org = org;
    return config;
}

// One instruction clocked on the part at `nowUs`; returns the word READ answered.
uint32_t Clock(TSimMicrowire& chip, uint64_t nowUs, uint32_t opcode, uint32_t address, uint32_t addressBits,
               const uint32_t* out = nullptr) {
    TSimMicrowireClocking clocking(&chip, nowUs);
    uint32_t in = 0;
    // The word width comes from the chip. Data is read back only for Read, and out is sent as data
    // when given.
    clocking.Instruction(opcode, address, addressBits, chip.WordBits(), out, opcode == Read ? &in : nullptr);
    return in;
}

// The extended instructions put their code in the two highest address bits.
uint32_t Ext(uint32_t code, uint32_t addressBits) {
    // With 9 address bits, code 3 becomes 3 << 7 = 0x180.
    return code << (addressBits - 2);
}

TEST(SimMicrowireTest, TakesTheInstructionBitsTheDataSheetsGiveForEveryDensity) {
    struct Case {
        const char* model;
        uint32_t org, addressBits;
    };
    const Case cases[] = {{"93C46", 8, 7},  {"93C46", 16, 6},  {"93C56", 8, 9},  {"93C56", 16, 8},
                          {"93C66", 8, 9},  {"93C66", 16, 8},  {"93C76", 8, 11}, {"93C76", 16, 10},
                          {"93C86", 8, 11}, {"93C86", 16, 10}, {"M93C06", 8, 7}, {"M93C06", 16, 6}};
    for (const Case& c : cases) {
        TSimMicrowire chip(Part(c.model, c.org));
        EXPECT_EQ(chip.AddressBits(), c.addressBits) << c.model << " x" << c.org;
        // 0x2AA masked to the address width; with 7 bits it is 0x2A.
        const uint32_t address = 0x2AA & ((1u << c.addressBits) - 1);
        (void)Clock(chip, 0, Read, address, c.addressBits);
        ASSERT_EQ(chip.Frames().size(), 1u);
        const TMicrowireFrame& frame = chip.Frames()[0];
        // A start bit of 1, then the READ opcode 10, then the address most significant bit first.
        // For 93C46 x8 that is "110" + "0101010" + eight zeros.
        std::string expected = "110";
        for (uint32_t i = c.addressBits; i-- > 0;)
            expected += ((address >> i) & 1) != 0 ? '1' : '0';
        expected += std::string(c.org, '0'); // the clocks that shift the word out
        EXPECT_EQ(frame.bits, expected) << c.model << " x" << c.org;
        EXPECT_EQ(frame.opcode, 2);
        EXPECT_EQ(frame.address, address);
    }
}

TEST(SimMicrowireTest, ReadsWordsMostSignificantBitFirstAndGoesOnWithTheNextWord) {
    TSimMicrowire chip(Part("93C46", 16));
    const uint8_t content[4] = {0x34, 0x12, 0xCD, 0xAB}; // words 0x1234, 0xABCD, low byte first
    chip.WriteContent(0, 4, content);
    // In x16 organisation address 1 is the second word, 0xABCD.
    EXPECT_EQ(Clock(chip, 0, Read, 1, 6), 0xABCDu);

    // Sequential read: with the clock kept running, the next word follows without a dummy bit.
    TSimMicrowireClocking clocking(&chip, 0);
    // Selects the chip with the second argument low before any bit is sent.
    clocking.Set(true, false, false);
    // Each bit is held on the third argument while the second goes low and then high.
    auto send = [&](bool bit) {
        clocking.Set(true, false, bit);
        clocking.Set(true, true, bit);
    };
    // Nine bits: start, READ 10, and six zero address bits for a 93C46 in x16.
    for (const bool bit : {true, true, false, false, false, false, false, false, false})
        send(bit); // start, READ, address 0
    EXPECT_FALSE(clocking.Sample()) << "the dummy zero";
    uint32_t words = 0;
    // Thirty-two bits run across the word boundary: 0x1234 from address 0, then 0xABCD.
    for (int i = 0; i < 32; ++i) {
        send(false);
        words = words << 1 | (clocking.Sample() ? 1 : 0);
    }
    EXPECT_EQ(words, 0x1234ABCDu);
    // Deselecting ends the instruction. Once the chip is selected again, DO reads high when idle.
    clocking.Set(false, false, false);
    clocking.Set(true, false, false);
    EXPECT_TRUE(clocking.Sample()) << "DO is not driven outside an instruction";
}

TEST(SimMicrowireTest, ProgrammingNeedsEwenAndStopsAfterEwds) {
    TSimMicrowire chip(Part("93C66", 8));
    const uint32_t value = 0x5A;
    uint64_t now = 0;
    // Lets 10 ms of chip time pass after a programming instruction before the next one.
    auto settle = [&] { now += 10000; };
    (void)Clock(chip, now, Write, 3, 9, &value);
    settle();
    EXPECT_EQ(Clock(chip, now, Read, 3, 9), 0xFFu) << "the part powers up write-disabled";

    (void)Clock(chip, now, Extended, Ext(3, 9), 9); // EWEN
    EXPECT_TRUE(chip.WriteEnabled());
    (void)Clock(chip, now, Write, 3, 9, &value);
    settle();
    EXPECT_EQ(Clock(chip, now, Read, 3, 9), 0x5Au);
    (void)Clock(chip, now, Erase, 3, 9);
    settle();
    EXPECT_EQ(Clock(chip, now, Read, 3, 9), 0xFFu);

    const uint32_t fill = 0x81;
    (void)Clock(chip, now, Extended, Ext(1, 9), 9, &fill); // WRAL
    settle();
    // WRAL fills every word; the first (0) and the last (511) of the 512 bytes are checked.
    EXPECT_EQ(Clock(chip, now, Read, 0, 9), 0x81u);
    EXPECT_EQ(Clock(chip, now, Read, 511, 9), 0x81u);

    (void)Clock(chip, now, Extended, Ext(0, 9), 9); // EWDS
    EXPECT_FALSE(chip.WriteEnabled());
    (void)Clock(chip, now, Extended, Ext(2, 9), 9); // ERAL, refused
    settle();
    // Still 0x81, because ERAL came after EWDS.
    EXPECT_EQ(Clock(chip, now, Read, 100, 9), 0x81u);

    (void)Clock(chip, now, Extended, Ext(3, 9), 9);
    (void)Clock(chip, now, Extended, Ext(2, 9), 9); // ERAL
    settle();
    EXPECT_EQ(Clock(chip, now, Read, 100, 9), 0xFFu);
}

TEST(SimMicrowireTest, ReportsBusyOnDoUntilTheWriteCycleEndsAndIgnoresInstructionsMeanwhile) {
    TMicrowireConfig config = Part("93C46", 8);
    config.writeCycleMs = 4;
    TSimMicrowire chip(config);
    (void)Clock(chip, 0, Extended, Ext(3, 7), 7);
    const uint32_t value = 0x11;
    TSimMicrowireClocking write(&chip, 1000);
    write.Instruction(Write, 5, 7, 8, &value, nullptr);
    // The write cycle is timed from the clock after the instruction, which is later than the 1000
    // µs start.
    const uint64_t cycleStart = write.NowUs();

    EXPECT_FALSE(chip.Pins(true, false, false, cycleStart + 100)) << "busy: DO low with chip select high";
    const uint32_t other = 0x22;
    (void)Clock(chip, cycleStart + 200, Write, 6, 7, &other); // ignored, the part is busy
    EXPECT_FALSE(chip.Pins(true, false, false, cycleStart + 3900));
    // At 4001 µs the 4 ms cycle has ended and DO reads ready.
    EXPECT_TRUE(chip.Pins(true, false, false, cycleStart + 4001)) << "ready";
    // Deselecting ends the status report, so the following reads are taken as instructions.
    chip.Pins(false, false, false, cycleStart + 4002);
    EXPECT_EQ(Clock(chip, cycleStart + 5000, Read, 5, 7), 0x11u);
    EXPECT_EQ(Clock(chip, cycleStart + 5000, Read, 6, 7), 0xFFu);
}

TEST(SimMicrowireTest, AnIncompleteWriteStoresNothing) {
    TSimMicrowire chip(Part("93C46", 16));
    (void)Clock(chip, 0, Extended, Ext(3, 6), 6);
    TSimMicrowireClocking clocking(&chip, 0);
    clocking.Set(true, false, false);
    // Eleven bits: start 1, WRITE 01, address 000001 in six bits, then only two of the sixteen
    // data bits.
    for (const bool bit : {true, false, true, false, false, false, false, true, false, true, true}) {
        clocking.Set(true, false, bit); // start, WRITE, address 1, then only two data bits
        clocking.Set(true, true, bit);
    }
    clocking.Set(false, false, false);
    // DO reads ready right away, and word 1 stays erased at 0xFFFF.
    EXPECT_TRUE(chip.Pins(true, false, false, 100)) << "no write cycle started";
    chip.Pins(false, false, false, 100);
    EXPECT_EQ(Clock(chip, 200, Read, 1, 6), 0xFFFFu);
}

TEST(SimMicrowireConfigTest, NamesSizesAndOrganisation) {
    struct Case {
        const char* ini;
        uint32_t size, org;
    };
    // Without an org key a plain name gives 16. The A suffix gives 8 and the B suffix 16. The size
    // comes from the model, and a relative image path is joined onto /cfg.
    const Case cases[] = {
        {"model = 93C66", 512, 16},           {"model = at93c46\norg = 8", 128, 8},
        {"model = 93LC56B", 256, 16},         {"model = 93AA86A", 2048, 8},
        {"model = M93C06\norg = 16", 32, 16}, {"model = 93LC76C\norg = 8\nwrite_cycle_ms = 2", 1024, 8}};
    for (const Case& c : cases) {
        const TSimConfig config =
            ParseSimConfig(std::string("[microwire]\n") + c.ini + "\nimage = mw.bin\n", "/cfg");
        EXPECT_TRUE(config.microwire.present) << c.ini;
        EXPECT_EQ(config.microwire.size, c.size) << c.ini;
        EXPECT_EQ(config.microwire.org, c.org) << c.ini;
        EXPECT_EQ(config.microwire.image, "/cfg/mw.bin");
    }
    EXPECT_FALSE(ParseSimConfig("").microwire.present);
    // stuck_busy in [faults] also reaches the microwire part.
    EXPECT_TRUE(ParseSimConfig("[microwire]\nmodel = 93C46\n[faults]\nstuck_busy = 1\n").microwire.stuckBusy);
}

TEST(SimMicrowireConfigTest, RejectsWhatNo93SeriesPartIs) {
    // Refused: a part outside the 93 series, an unknown density, an unknown suffix, org 12, a
    // suffix together with the other organisation, and an org key without a model.
    for (const char* ini : {"model = 24C02", "model = 93C99", "model = 93C66X", "model = 93C66\norg = 12",
                            "model = 93C66A\norg = 16", "model = 93C66B\norg = 8", "org = 8"}) {
        EXPECT_THROW((void)ParseSimConfig(std::string("[microwire]\n") + ini + "\n"), std::runtime_error)
            << ini;
    }
}

} // namespace
