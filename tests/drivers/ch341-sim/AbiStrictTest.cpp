// The emulated flash is as strict as a real part: busy after every program, frames of the exact length,
// commands judged when their opcode arrives, cells that change only when the busy time is over.
#include "SimAbiFixture.h"

#include <algorithm>
#include <numeric>

namespace {

std::vector<uint8_t> Pattern(std::size_t length) {
    std::vector<uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

std::size_t CountOf(const std::vector<uint8_t>& bytes, uint8_t value) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), value));
}

// Sixteen pages sent as WREN, page program, WRDI each; `poll`: wait for ready after each page.
std::size_t PagesProgrammed(TSimDriver& sim, bool poll) {
    const auto data = Pattern(4096);
    for (uint32_t page = 0; page < 16; ++page) {
        sim.Command(0x06);
        sim.PageProgram(page * 256,
                        std::vector<uint8_t>(data.begin() + page * 256, data.begin() + page * 256 + 256));
        sim.Command(0x04);
        if (poll)
            sim.WaitReady();
    }
    sim.WaitReady();
    auto back = sim.Read(0, 2048);
    const auto high = sim.Read(2048, 2048);
    back.insert(back.end(), high.begin(), high.end());
    std::size_t pages = 0;
    for (uint32_t page = 0; page < 16; ++page)
        pages +=
            std::equal(back.begin() + page * 256, back.begin() + page * 256 + 256, data.begin() + page * 256);
    return pages;
}

// A chip whose first sector holds zeros and is being erased.
void StartSectorErase(TSimDriver& sim, const std::string& ini) {
    sim.Start(ini);
    const std::vector<uint8_t> zeros(4096, 0x00);
    ASSERT_TRUE(sim.flashWrite(0, 4096, zeros.data()));
    sim.Command(0x06);
    sim.AddressCommand(0x20, 0);
}

} // namespace

TEST_F(SimAbiTest, AProgramThatNeverPollsLosesPagesUnderTheMaximumTimes) {
    // A typical part has finished a page before the next command can arrive; one at its guaranteed
    // maximum (3 ms) has not, and ignores the next write enable and page program.
    sim.Start("[spi]\nsize = 65536\n");
    EXPECT_EQ(PagesProgrammed(sim, false), 16u);
    sim.Start("[programmer]\ntiming = max\n[spi]\nsize = 65536\n");
    EXPECT_LT(PagesProgrammed(sim, false), 16u);
    sim.Start("[programmer]\ntiming = max\n[spi]\nsize = 65536\n");
    sim.resetStats();
    EXPECT_EQ(PagesProgrammed(sim, true), 16u);
    EXPECT_GT(sim.Stats().status_polls, 32u) << "the still-busy answer was seen";
}

TEST_F(SimAbiTest, AProgramOfOneByteIsShorterThanOneOfAPage) {
    sim.Start("[programmer]\ntiming = max\n[spi]\nsize = 65536\n");
    sim.Command(0x06);
    sim.PageProgram(0, {0x00});
    EXPECT_EQ(sim.WaitReady(), 0) << "50 us for the first byte";
    sim.Command(0x06);
    sim.PageProgram(0x100, Pattern(256));
    EXPECT_GE(sim.WaitReady(), 1) << "3 ms for a whole page";
}

TEST_F(SimAbiTest, CommandsTakeEffectOnlyWhenChipSelectRisesRightAfterTheirLastByte) {
    struct TCase {
        const char* name;
        std::vector<std::vector<uint8_t>> frames; // after a write enable
    };
    const TCase cases[] = {
        {"chip erase with three extra bytes", {{0xC7, 0, 0, 0}}},
        {"chip erase 0x60 with one extra byte", {{0x60, 0}}},
        {"five-byte sector erase", {{0x20, 0, 0, 0, 0}}},
        {"sector erase without its last address byte", {{0x20, 0, 0}}},
        {"32 KiB block erase with an extra byte", {{0x52, 0, 0, 0, 0}}},
        {"64 KiB block erase with an extra byte", {{0xD8, 0, 0, 0, 0}}},
        {"page program without data", {{0x02, 0, 0, 0}}},
        {"two-byte write disable, then a two-byte chip erase", {{0x04, 0}, {0xC7, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Start("[spi]\nsize = 65536\n");
        const std::vector<uint8_t> zeros(65536, 0x00);
        ASSERT_TRUE(sim.flashWrite(0, 65536, zeros.data()));
        sim.Command(0x06);
        for (const auto& frame : c.frames)
            sim.Transfer(frame);
        EXPECT_EQ(sim.WaitReady(), 0) << "nothing started";
        EXPECT_EQ(sim.Read(0, 2), (std::vector<uint8_t>{0x00, 0x00}));
        EXPECT_EQ(sim.Status() & 0x02, 0x02) << "the latch stays set, even after a two-byte write disable";
    }

    sim.Start("[spi]\nsize = 65536\nstatus = 0x1C\n");
    sim.Transfer({0x06, 0x00});
    EXPECT_EQ(sim.Status() & 0x02, 0) << "a two-byte write enable sets no latch";
    sim.Command(0x06);
    sim.Transfer({0x01, 0x00, 0x00});
    EXPECT_EQ(sim.WaitReady(), 0);
    EXPECT_EQ(sim.Status() & 0x1C, 0x1C) << "a status write with a second byte is ignored";
    sim.Transfer({0xB9, 0x00});
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xEF) << "a two-byte deep power-down is ignored";
}

TEST_F(SimAbiTest, ACommandIsJudgedWhenItsOpcodeArrivesNotWhenTheTransferEnds) {
    sim.Start("[spi]\nsize = 65536\n");
    const auto data = Pattern(3900);
    ASSERT_TRUE(sim.flashWrite(0, 3900, data.data()));
    sim.Command(0x06);
    sim.Transfer({0x01, 0x00}); // busy for 10 ms
    EXPECT_EQ(sim.Status() & 0x01, 0x01) << "a status read right after a status write shows busy";
    // This read lasts about 30 ms, far past the status write, but its opcode came while the chip was busy.
    EXPECT_EQ(CountOf(sim.Read(0, 3900), 0xFF), 3900u);
    sim.WaitReady();
    EXPECT_EQ(sim.Read(0, 3900), data);

    // A long status read watches the busy bit clear while it runs.
    sim.Command(0x06);
    sim.Transfer({0x01, 0x00});
    std::vector<uint8_t> frame(3000, 0x00);
    frame[0] = 0x05;
    const auto answer = sim.Transfer(frame);
    EXPECT_EQ(answer[1] & 0x01, 0x01);
    EXPECT_EQ(answer.back() & 0x01, 0x00);
}

TEST_F(SimAbiTest, CellsChangeWhenTheBusyTimeEnds) {
    StartSectorErase(sim, "[spi]\nsize = 65536\n");
    uint8_t cell = 0xAA;
    ASSERT_TRUE(sim.flashRead(0, 1, &cell));
    EXPECT_EQ(cell, 0x00) << "the erase has only begun";
    sim.WaitReady();
    ASSERT_TRUE(sim.flashRead(0, 1, &cell));
    EXPECT_EQ(cell, 0xFF);
}

TEST_F(SimAbiTest, PullingTheProgrammerOutMidEraseLeavesThePartErased) {
    StartSectorErase(sim, "[spi]\nsize = 65536\nsector_erase_ms = 46\n");
    for (int i = 0; i < 19; ++i) // about 22 ms of the 46
        EXPECT_EQ(sim.Status() & 0x01, 0x01);
    sim.unplug();
    std::vector<uint8_t> sector(4096);
    ASSERT_TRUE(sim.flashRead(0, 4096, sector.data()));
    const std::size_t erased = CountOf(sector, 0xFF);
    EXPECT_GT(erased, 4096u / 4);
    EXPECT_LT(erased, 4096u * 3 / 4);
    EXPECT_EQ(erased + CountOf(sector, 0x00), 4096u);
    sim.plug();
}

TEST_F(SimAbiTest, UnerasableBitsStayZeroAfterAnErase) {
    sim.Start("[spi]\nsize = 65536\n[faults]\nunerasable_bits = 0x10:0x81\n");
    const std::vector<uint8_t> cells{0x00, 0x00, 0x7F};
    ASSERT_TRUE(sim.flashWrite(0x10, 3, cells.data()));
    sim.Command(0x06);
    sim.AddressCommand(0x20, 0);
    sim.WaitReady();
    EXPECT_EQ(sim.Read(0x10, 3), (std::vector<uint8_t>{0x7E, 0xFF, 0xFF}));
}

TEST_F(SimAbiTest, AnUnplugDuringATransferFailsThatCall) {
    sim.Start("[spi]\nsize = 65536\n[faults]\nunplug_during_transfer = 3\n");
    sim.Command(0x06);
    sim.Command(0x04);
    std::vector<uint8_t> frame{0x9F, 0, 0, 0};
    EXPECT_EQ(sim.spiTransfer(0, 0x80, 4, frame.data()), 0);
    sim.flushEvents();
    EXPECT_EQ(sim.isPlugged(), 0);
    sim.plug();

    // An EEPROM write cut off half-way has stored the pieces sent before.
    sim.Start("[eeprom]\nmodel = 1\n[faults]\nunplug_during_transfer = 1\n");
    auto data = Pattern(64);
    EXPECT_EQ(sim.writeEeprom(0, 1, 0, 64, data.data()), 0);
    std::vector<uint8_t> content(64);
    ASSERT_TRUE(sim.eepromRead(0, 64, content.data()));
    EXPECT_TRUE(std::equal(content.begin(), content.begin() + 32, data.begin()));
    EXPECT_EQ(CountOf(std::vector<uint8_t>(content.begin() + 32, content.end()), 0xFF), 32u);
    sim.plug();
}
