// The 25-series SPI EEPROM of the emulated programmer against its data sheets.
#include "SimConfig.h"
#include "SimSpiEeprom.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Keeps only the [spi_eeprom] part of the parsed configuration; any text that ParseSimConfig
// rejects throws before a part is built.
TSpiEepromConfig Part(const std::string& Ini) {
    return ParseSimConfig(Ini).spiEeprom;
}

// The model name is matched without regard to case ("25lc640" gives "25LC640"), and its geometry
// and write cycle come from the table. Under "timing = max" the M95M02 gets a 10 ms write cycle.
// Each text in the loop must be refused: a flash model, an image with no model, a status of 0x01,
// and a write cycle of 1001 ms.
TEST(SimSpiEepromConfig, TheModelComesFromTheChipTable) {
    const TSpiEepromConfig c640 = Part("[spi_eeprom]\nmodel = 25lc640\n");
    EXPECT_TRUE(c640.present);
    EXPECT_EQ(c640.model, "25LC640");
    EXPECT_EQ(c640.size, 8192u);
    EXPECT_EQ(c640.page, 32u);
    EXPECT_EQ(c640.addressBytes, 2u);
    EXPECT_EQ(c640.writeCycleMs, 5u);
    EXPECT_EQ(Part("[programmer]\ntiming = max\n[spi_eeprom]\nmodel = M95M02\n").writeCycleMs, 10u);
    EXPECT_FALSE(Part("").present) << "without the section the SPI flash stays";
    for (const char* text : {"[spi_eeprom]\nmodel = W25Q64FV\n", "[spi_eeprom]\nimage = x.bin\n",
                             "[spi_eeprom]\nmodel = 25LC640\nstatus = 0x01\n",
                             "[spi_eeprom]\nmodel = 25LC640\nwrite_cycle_ms = 1001\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)ParseSimConfig(text), std::runtime_error);
    }
}

// Runs one transaction and gives back what the part shifted out.
struct TBench {
    // Now is the emulated clock in microseconds, handed to every transfer so the part can time its
    // write cycle.
    explicit TBench(const std::string& Ini) : Chip(Part(Ini)) {}
    std::vector<uint8_t> Send(std::vector<uint8_t> Frame) {
        // The part overwrites Frame in place with what it shifted out. Each transaction then
        // advances the clock by 10 us, so consecutive sends never share a timestamp.
        Chip.Transfer(Frame.data(), Frame.size(), Now, 0);
        Now += 10;
        return Frame;
    }
    void Wait(uint64_t Us) { Now += Us; }
    // RDSR followed by one filler byte; the status register comes back in the second position.
    uint8_t Status() { return Send({0x05, 0xFF})[1]; }
    TSimSpiEeprom Chip;
    uint64_t Now = 0;
};

// The 25LC640's pages are 32 bytes. Starting at 0x3E, 0x11 and 0x22 land at 0x3E and 0x3F, and
// 0x33 wraps to the page start 0x20. While the 5 ms cycle runs, status 0x03 shows WIP and WEL, and
// a READ gets only 0xFF back.
TEST(SimSpiEeprom, WritesNeedWelAndWrapInsideThePage) {
    TBench part("[spi_eeprom]\nmodel = 25LC640\n");
    part.Send({0x02, 0x00, 0x10, 0xAA});
    EXPECT_EQ(part.Status(), 0x00) << "a write without WREN starts nothing";
    part.Send({0x06});
    EXPECT_EQ(part.Status(), 0x02);
    // Three bytes from the page's last two: the third wraps to the page's start.
    part.Send({0x02, 0x00, 0x3E, 0x11, 0x22, 0x33});
    EXPECT_EQ(part.Status(), 0x03) << "WIP and WEL during the write cycle";
    EXPECT_EQ(part.Send({0x03, 0x00, 0x3E, 0xFF})[3], 0xFF) << "a busy part answers only RDSR";
    part.Wait(5000);
    EXPECT_EQ(part.Status(), 0x00) << "the write cycle's end clears WEL";
    const auto read = part.Send({0x03, 0x00, 0x20, 0xFF, 0xFF});
    EXPECT_EQ(read[3], 0x33);
    EXPECT_EQ(part.Send({0x03, 0x00, 0x3E, 0xFF, 0xFF}),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x11, 0x22}));
}

// With one address byte, the 512-byte part carries A8 in opcode bit 3. WRITE 0x02 becomes 0x0A and
// READ 0x03 becomes 0x0B, so 0x0A, 0x05 reaches 0x105.
TEST(SimSpiEeprom, A512BytePartTakesAddressBit8InTheOpcode) {
    TBench part("[spi_eeprom]\nmodel = 25LC040\n");
    part.Send({0x06});
    part.Send({0x0A, 0x05, 0x5A}); // WRITE with A8 = 1: address 0x105
    part.Wait(5000);
    EXPECT_EQ(part.Send({0x0B, 0x05, 0xFF})[2], 0x5A);
    EXPECT_EQ(part.Send({0x03, 0x05, 0xFF})[2], 0xFF) << "address 0x005 is untouched";
}

// Status 0x04 guards the top quarter of 8192 bytes, that is 0x1800 to 0x1FFF. A refused write
// leaves only the BP bit set, and 0x17E0 just below the boundary still takes data.
TEST(SimSpiEeprom, BlockProtectionAndTheLockedStatusRegister) {
    TBench part("[spi_eeprom]\nmodel = 25LC640\nstatus = 0x04\n"); // upper quarter guarded
    part.Send({0x06});
    part.Send({0x02, 0x18, 0x00, 0x12}); // 0x1800: in the upper quarter
    EXPECT_EQ(part.Status(), 0x04) << "refused: no write cycle, WEL cleared";
    part.Send({0x06});
    part.Send({0x02, 0x17, 0xE0, 0x34}); // just below it
    part.Wait(5000);
    EXPECT_EQ(part.Send({0x03, 0x17, 0xE0, 0xFF})[3], 0x34);
    EXPECT_EQ(part.Send({0x03, 0x18, 0x00, 0xFF})[3], 0xFF);

    // With wp = 1, WRSR leaves 0x8C unchanged. Without it, WRSR starts a write cycle (WIP set),
    // and after 5 ms the status reads 0.
    TBench locked("[spi_eeprom]\nmodel = 25LC640\nstatus = 0x8C\nwp = 1\n");
    locked.Send({0x06});
    locked.Send({0x01, 0x00});
    locked.Wait(5000);
    EXPECT_EQ(locked.Status(), 0x8C) << "WPEN with WP low keeps the register";
    TBench unlocked("[spi_eeprom]\nmodel = 25LC640\nstatus = 0x8C\n");
    unlocked.Send({0x06});
    unlocked.Send({0x01, 0x00});
    EXPECT_EQ(unlocked.Status() & 0x01, 0x01);
    unlocked.Wait(5000);
    EXPECT_EQ(unlocked.Status(), 0x00);
}

} // namespace
