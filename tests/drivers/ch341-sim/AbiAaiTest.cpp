// Auto-address-increment programming as the program drives it: after each AAI command it waits until
// the status shows both the AAI bit and the write-enable latch, sends 0x06, and ends the run with WRDI.
#include "SimAbiFixture.h"

#include <numeric>

namespace {

// Both chips share identity and size; aai = 2 makes AAI take two-byte groups under 0xAD and aai =
// 1 single bytes under 0xAF, as the first test below pairs them.
constexpr char SstWordChip[] = "[spi]\njedec = BF2541\nrems = BF41\nsize = 2097152\naai = 2\n";
constexpr char SstByteChip[] = "[spi]\njedec = BF2541\nrems = BF41\nsize = 2097152\naai = 1\n";

// Returns the number of status reads it took, or -1 when the wait did not end.
int WaitAai(TSimDriver& sim) {
    // 0x42 is the AAI bit with the write-enable latch; the first read showing both ends the wait,
    // so a return of 1 means the chip was ready at once, and 100 reads bound a wait that never
    // ends.
    for (int reads = 1; reads <= 100; ++reads) {
        if ((sim.Status() & 0x42) == 0x42)
            return reads;
    }
    return -1;
}

// The first frame carries the opcode, the 24-bit address high byte first (0x1000 goes out as 00 10
// 00) and one group; each later frame carries the opcode and the next group only. The size of data
// must be a whole number of groups.
void ProgramAai(TSimDriver& sim, uint8_t opcode, uint32_t address, const std::vector<uint8_t>& data,
                std::size_t group) {
    std::vector<uint8_t> first{opcode, static_cast<uint8_t>(address >> 16),
                               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    first.insert(first.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(group));
    sim.Transfer(first);
    ASSERT_EQ(WaitAai(sim), 1);
    for (std::size_t k = group; k < data.size(); k += group) {
        // Each further group is preceded by 0x06, as the program does it.
        sim.Command(0x06);
        std::vector<uint8_t> next{opcode};
        next.insert(next.end(), data.begin() + static_cast<std::ptrdiff_t>(k),
                    data.begin() + static_cast<std::ptrdiff_t>(k + group));
        sim.Transfer(next);
        ASSERT_EQ(WaitAai(sim), 1) << "after the group at " << k;
    }
}

std::vector<uint8_t> Pattern() {
    std::vector<uint8_t> data(256);
    std::iota(data.begin(), data.end(), uint8_t{0x40});
    return data;
}

} // namespace

TEST_F(SimAbiTest, AaiRunsProgramAPageInBothModes) {
    struct TCase {
        const char* ini;
        uint8_t opcode;
        std::size_t group;
    };
    for (const TCase& c : {TCase{SstWordChip, 0xAD, 2}, TCase{SstByteChip, 0xAF, 1}}) {
        SCOPED_TRACE(c.opcode);
        sim.Start(c.ini);
        sim.Command(0x06);
        ProgramAai(sim, c.opcode, 0x1000, Pattern(), c.group);
        EXPECT_EQ(sim.Status() & 0x42, 0x42);
        // While AAI mode lasts a read frame gets no data, so the byte at 0x1000 still shows
        // erased.
        EXPECT_EQ(sim.Read(0x1000, 1), std::vector<uint8_t>{0xFF}) << "no commands but AAI, RDSR and WRDI";
        sim.Command(0x04);
        EXPECT_EQ(sim.WaitReady(), 0);
        EXPECT_EQ(sim.Status(), 0x00) << "WRDI ends AAI mode and clears the latch";
        EXPECT_EQ(sim.Read(0x1000, 256), Pattern());
        // The 256 bytes end at 0x10FF, so 0x1100 stays erased.
        EXPECT_EQ(sim.Read(0x1100, 1), std::vector<uint8_t>{0xFF});
    }
}

TEST_F(SimAbiTest, AaiNeedsTheLatchAndTheChipsOwnOpcode) {
    sim.Start(SstWordChip);
    // Without the latch the AAI frame starts nothing and the status stays 0.
    sim.Transfer({0xAD, 0, 0, 0, 0x12, 0x34});
    EXPECT_EQ(sim.Status(), 0x00);
    sim.Command(0x06);
    sim.Transfer({0xAF, 0, 0, 0, 0x12}); // the byte-mode opcode on a word-mode chip
    EXPECT_EQ(sim.Status(), 0x02);
    sim.Transfer({0xAD, 0, 0, 1, 0x12, 0x34}); // word mode ignores address bit 0
    sim.Command(0x04);
    // The word-mode frame at address 1 landed at 0 and 1; the byte-mode frame before it stored
    // nothing.
    EXPECT_EQ(sim.Read(0, 3), (std::vector<uint8_t>{0x12, 0x34, 0xFF}));
}

TEST_F(SimAbiTest, AaiChipsTakePageProgramAsOneByte) {
    sim.Start(SstByteChip);
    sim.Command(0x06);
    sim.PageProgram(0x20, {0x11, 0x22, 0x33});
    EXPECT_EQ(sim.WaitReady(), 0);
    // The AAI chip's page program keeps only its first byte; 0x22 and 0x33 never reach 0x21 and
    // 0x22.
    EXPECT_EQ(sim.Read(0x20, 3), (std::vector<uint8_t>{0x11, 0xFF, 0xFF}));
}

TEST_F(SimAbiTest, AaiLeavesItsModeAtTheTopOfMemory) {
    sim.Start("[spi]\nsize = 64\npage = 16\naai = 2\n");
    sim.Command(0x06);
    sim.Transfer({0xAD, 0, 0, 62, 0x01, 0x02});
    EXPECT_EQ(sim.Status(), 0x42);
    // On this 64-byte chip the first group filled 62 and 63; the next would pass the top, so AAI
    // ends, the status drops to 0 and 0x03 0x04 are not stored: the third byte read wraps to
    // address 0, still erased.
    sim.Transfer({0xAD, 0x03, 0x04});
    EXPECT_EQ(sim.Status(), 0x00);
    EXPECT_EQ(sim.Read(62, 3), (std::vector<uint8_t>{0x01, 0x02, 0xFF}));
}
