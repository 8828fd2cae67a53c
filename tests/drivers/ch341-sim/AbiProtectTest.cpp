// The status bits that choose what the flash guards: SEC, TB, BP3 and the CMP bit of a second status
// register, and how that register is read and written.
#include "SimAbiFixture.h"

namespace {

constexpr uint32_t None = 0xFFFFFFFF;

} // namespace

TEST_F(SimAbiTest, SecBp3AndCmpChooseTheGuardedArea) {
    // A 1 MiB chip: one sector inside the guarded area, one outside (None: all is guarded).
    struct TCase {
        const char* spi;
        uint32_t guardedSector, freeSector;
    };
    const TCase cases[] = {
        {"status = 0x44\n", 0xFF000, 0xFE000},                          // SEC, level 1: the top 4 KiB
        {"status = 0x64\n", 0x00000, 0x01000},                          // SEC and TB: the bottom 4 KiB
        {"status = 0x4C\n", 0xFC000, 0xFB000},                          // SEC, level 3: 16 KiB
        {"status = 0x50\n", 0xF8000, 0xF7000},                          // SEC, level 4: 32 KiB
        {"block_protect = bp3\nstatus = 0x04\n", 0xFE000, 0xFD000},     // BP3-BP0 = 1: the top 1/128
        {"block_protect = bp3\nstatus = 0x1C\n", 0x80000, 0x7F000},     // level 7: the top half
        {"block_protect = bp3\nstatus = 0x20\n", 0x00000, None},        // level 8: everything
        {"sr2 = 1\nstatus = 0x04\nstatus2 = 0x40\n", 0x00000, 0xFC000}, // CMP: all but the top 16 KiB
        {"sr2 = 1\nstatus2 = 0x40\n", 0x80000, None},                   // CMP of nothing: everything
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.spi);
        sim.Start(std::string("[spi]\nsize = 1048576\n") + c.spi);
        const std::vector<uint8_t> zeros(1048576, 0x00);
        ASSERT_TRUE(sim.flashWrite(0, 1048576, zeros.data()));
        for (uint32_t sector : {c.guardedSector, c.freeSector == None ? 0x40000u : c.freeSector}) {
            sim.Command(0x06);
            sim.AddressCommand(0x20, sector);
            sim.WaitReady();
        }
        EXPECT_EQ(sim.Read(c.guardedSector, 1), std::vector<uint8_t>{0x00});
        if (c.freeSector != None)
            EXPECT_EQ(sim.Read(c.freeSector, 1), std::vector<uint8_t>{0xFF});
        else
            EXPECT_EQ(sim.Read(0x40000, 1), std::vector<uint8_t>{0x00});
    }
}

TEST_F(SimAbiTest, TheSecondStatusRegisterIsReadAndWrittenLikeAWinbondPart) {
    sim.Start("[spi]\nsr2 = 1\nstatus = 0x1C\n");
    EXPECT_EQ(sim.Transfer({0x35, 0, 0})[1], 0x00);
    sim.Command(0x06);
    sim.Transfer({0x31, 0x0A}); // QE and a security-register lock
    EXPECT_GT(sim.WaitReady(), 0);
    EXPECT_EQ(sim.Transfer({0x35, 0})[1], 0x0A);
    sim.Command(0x06);
    sim.Transfer({0x01, 0x00, 0x40}); // SR1 and SR2 at once: the lock stays set
    sim.WaitReady();
    EXPECT_EQ(sim.Status(), 0x00);
    EXPECT_EQ(sim.Transfer({0x35, 0})[1], 0x48);

    // Without a second register, 0x35 drives nothing and 0x31 changes nothing.
    sim.Start("[spi]\nstatus = 0x1C\n");
    EXPECT_EQ(sim.Transfer({0x35, 0})[1], 0xFF);
    sim.Command(0x06);
    sim.Transfer({0x31, 0x00});
    EXPECT_EQ(sim.WaitReady(), 0);
}

// The WP# pin and the status-register protect bits: with SRP0 (SRWD) set and the pin low, no status
// register takes a value, whichever command and however many value bytes; SRP0 with SRP1 locks them
// whatever the pin. A re-read configuration moves the pin and keeps the chip.
TEST_F(SimAbiTest, TheWpPinAndSrp0KeepTheStatusRegisters) {
    sim.Start("[spi]\nsr2 = 1\nsr3 = 1\nstatus = 0x9C\nwp_pin = 0\n");
    const std::vector<std::vector<uint8_t>> writes = {
        {0x01, 0x00}, {0x01, 0x00, 0x40}, {0x31, 0x40}, {0x11, 0x04}};
    for (const auto& frame : writes) {
        sim.Command(0x06);
        sim.Transfer(frame);
        sim.WaitReady();
    }
    EXPECT_EQ(sim.Status() & 0xFC, 0x9C);
    EXPECT_EQ(sim.Transfer({0x35, 0})[1], 0x00);
    EXPECT_EQ(sim.Transfer({0x15, 0})[1], 0x00);

    sim.Start("[spi]\nsr2 = 1\nsr3 = 1\nstatus = 0x9C\nwp_pin = 1\n"); // the same chip, the pin high
    sim.Command(0x06);
    sim.Transfer({0x11, 0x64}); // WPS and the drive strength
    sim.WaitReady();
    EXPECT_EQ(sim.Transfer({0x15, 0})[1], 0x64);
    sim.Command(0x06);
    sim.Transfer({0x01, 0x80, 0x01}); // SRP0 with SRP1: locked for good
    sim.WaitReady();
    sim.Command(0x06);
    sim.Transfer({0x01, 0x00, 0x00});
    sim.WaitReady();
    EXPECT_EQ(sim.Status() & 0xFC, 0x80);
    EXPECT_EQ(sim.Transfer({0x35, 0})[1], 0x01);
}

TEST_F(SimAbiTest, Bp3TbCounts64KiBBlocksFromEitherEnd) {
    struct TCase {
        const char* spi;
        uint32_t guardedSector, freeSector;
    } const cases[] = {
        {"status = 0x04\n", 0x1FF0000, 0x1FE0000},                          // level 1: the last 64 KiB block
        {"status = 0x44\n", 0x0000000, 0x0010000},                          // TB: the first block
        {"status = 0x24\n", 0x1000000, 0x0FFF000},                          // level 9: the upper half
        {"status = 0x04\nsr2 = 1\nstatus2 = 0x40\n", 0x0000000, 0x1FF0000}, // CMP: all but the last block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spi);
        sim.Start(std::string("[spi]\nsize = 33554432\naddr4 = en4b\nblock_protect = bp3_tb\n") + c.spi);
        const std::vector<uint8_t> zeros(4096, 0x00);
        sim.Command(0xB7); // EN4B: the sectors above 16 MiB
        for (uint32_t sector : {c.guardedSector, c.freeSector}) {
            ASSERT_TRUE(sim.flashWrite(sector, 4096, zeros.data()));
            sim.Command(0x06);
            sim.Transfer({0x20, static_cast<uint8_t>(sector >> 24), static_cast<uint8_t>(sector >> 16),
                          static_cast<uint8_t>(sector >> 8), static_cast<uint8_t>(sector)});
            sim.WaitReady();
        }
        uint8_t guarded = 0xAA, free = 0xAA;
        sim.flashRead(c.guardedSector, 1, &guarded);
        sim.flashRead(c.freeSector, 1, &free);
        EXPECT_EQ(guarded, 0x00);
        EXPECT_EQ(free, 0xFF);
    }
    // ADS in SR3 follows the address mode.
    sim.Start("[spi]\nsize = 33554432\naddr4 = en4b\nsr3 = 1\n");
    EXPECT_EQ(sim.Transfer({0x15, 0})[1] & 0x01, 0x00);
    sim.Command(0xB7);
    EXPECT_EQ(sim.Transfer({0x15, 0})[1] & 0x01, 0x01);
}
