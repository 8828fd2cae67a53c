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
