// The emulated SPI flash through the driver entry points, with the frames the program sends.
#include "SimAbiFixture.h"

#include <numeric>

namespace {

// Returns length bytes counting up from first, wrapping past 0xFF.
std::vector<uint8_t> Counting(std::size_t length, uint8_t first = 0) {
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

} // namespace

TEST_F(SimAbiTest, IdentificationAnswersFollowTheConfiguration) {
    struct TCase {
        std::string ini;
        std::vector<uint8_t> rdid, remsAddress0, remsAddress1, res;
    };
    // The default chip answers RDID with EF 40 17 and then starts over; jedec is accepted in lower
    // case; RES answers the REMS device byte unless res is set, so rems = none leaves RES silent
    // as well.
    const std::vector<TCase> cases{
        {"", {0xEF, 0x40, 0x17, 0xEF}, {0xEF, 0x16, 0xEF, 0x16}, {0x16, 0xEF, 0x16, 0xEF}, {0x16, 0x16}},
        {"[spi]\njedec = c22018\nrems = C217\n",
         {0xC2, 0x20, 0x18, 0xC2},
         {0xC2, 0x17, 0xC2, 0x17},
         {0x17, 0xC2, 0x17, 0xC2},
         {0x17, 0x17}},
        {"[spi]\nrems = none\n",
         {0xEF, 0x40, 0x17, 0xEF},
         {0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ini);
        sim.Start(c.ini);
        // One opcode byte and four answer bytes; the fourth wraps back to the manufacturer byte.
        const auto rdid = sim.Transfer({0x9F, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(rdid.begin() + 1, rdid.end()), c.rdid);
        // REMS is answered from index 4, after the opcode and three address bytes; with address 0
        // the manufacturer byte comes first, with address 1 the device byte, and the pair repeats.
        const auto rems0 = sim.Transfer({0x90, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(rems0.begin() + 4, rems0.end()), c.remsAddress0);
        const auto rems1 = sim.Transfer({0x90, 0, 0, 1, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(rems1.begin() + 4, rems1.end()), c.remsAddress1);
        // RES sends its ID after the opcode and three dummy bytes, repeating it.
        const auto res = sim.Transfer({0xAB, 0, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(res.begin() + 4, res.end()), c.res);
        EXPECT_EQ(rdid[0], 0xFF) << "nothing is driven while the opcode goes out";
    }
}

// The keys that let a test play any chip's identification: continuation bytes, silence to 0x9F, an
// RES answer of its own, the 0x15 pair and a parameter table.
TEST_F(SimAbiTest, EveryIdentificationAnswerCanBeSetOnItsOwn) {
    struct TCase {
        std::string ini;
        std::vector<uint8_t> rdid, res, id15;
    };
    // The 7F in jedec goes out as part of the ID, so four bytes pass before the repeat; jedec =
    // silent keeps RDID quiet while res and id15 still answer.
    const std::vector<TCase> cases{
        {"[spi]\njedec = 7F9D2016\n", {0x7F, 0x9D, 0x20, 0x16, 0x7F}, {0x16, 0x16}, {0xFF, 0xFF}},
        {"[spi]\njedec = silent\nres = 1F60\nid15 = 1F60\n",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x1F, 0x60},
         {0x1F, 0x60}},
        {"[spi]\nrems = none\nres = 13\n", {0xEF, 0x40, 0x17, 0xEF, 0x40}, {0x13, 0x13}, {0xFF, 0xFF}},
        {"[spi]\nres = none\n", {0xEF, 0x40, 0x17, 0xEF, 0x40}, {0xFF, 0xFF}, {0xFF, 0xFF}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ini);
        sim.Start(c.ini);
        const auto rdid = sim.Transfer({0x9F, 0, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(rdid.begin() + 1, rdid.end()), c.rdid);
        const auto res = sim.Transfer({0xAB, 0, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(res.begin() + 4, res.end()), c.res);
        // The 0x15 pair follows the opcode and is all ones unless id15 is set.
        const auto id15 = sim.Transfer({0x15, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(id15.begin() + 1, id15.end()), c.id15);
        // The SFDP read puts its data at index 5, after the opcode, three address bytes and a
        // dummy byte.
        const auto sfdp = sim.Transfer({0x5A, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint8_t>(sfdp.begin() + 5, sfdp.end()), std::vector<uint8_t>(4, 0xFF))
            << "no table unless asked for";
    }
}

TEST_F(SimAbiTest, EmptySocketAnswersAllOnes) {
    // jedec = none leaves the socket empty: ID, status and read frames all come back as ones.
    sim.Start("[spi]\njedec = none\n");
    for (std::vector<uint8_t> frame : {std::vector<uint8_t>{0x9F, 0, 0, 0}, std::vector<uint8_t>{0x05, 0, 0},
                                       std::vector<uint8_t>{0x03, 0, 0, 0, 0x12, 0x34}}) {
        EXPECT_EQ(sim.Transfer(frame), std::vector<uint8_t>(frame.size(), 0xFF));
    }
}

TEST_F(SimAbiTest, WithoutTheMsbFirstStreamModeTheChipSeesMirroredBytes) {
    sim.Start("");
    // Closing and reopening drops the stream mode that Start had set.
    sim.closeDevice(0);
    ASSERT_NE(sim.openDevice(0), -1);
    // Fresh from open the programmer shifts least significant bit first: 0x9F arrives as 0xF9.
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0}), std::vector<uint8_t>(4, 0xFF));
    sim.setStreamMode(0, 0x81);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0}), (std::vector<uint8_t>{0xFF, 0xEF, 0x40, 0x17}));
}

TEST_F(SimAbiTest, PageProgramOnlyClearsBitsAndWrapsWithinThePage) {
    sim.Start("[spi]\nsize = 65536\n");
    sim.Command(0x06);
    sim.PageProgram(0x1F0, {0xF0, 0x0F, 0x55});
    sim.WaitReady();
    sim.Command(0x06);
    sim.PageProgram(0x1F0, {0x0F, 0xFF, 0xAA});
    sim.WaitReady();
    // Programming ANDs into memory: F0 & 0F = 00, 0F & FF = 0F, 55 & AA = 00, and 0x1F3 was never
    // written.
    EXPECT_EQ(sim.Read(0x1F0, 4), (std::vector<uint8_t>{0x00, 0x0F, 0x00, 0xFF}));

    // 20 bytes from 8 bytes before the end of page 0x300: the last 12 land at the page's start.
    sim.Command(0x06);
    // With the default 256-byte page, 0x3F8 is 8 bytes before the end of page 0x300; bytes 0..7
    // fill 0x3F8..0x3FF and bytes 8..19 land at 0x300..0x30B.
    sim.PageProgram(0x3F8, Counting(20));
    sim.WaitReady();
    EXPECT_EQ(sim.Read(0x3F8, 8), Counting(8));
    EXPECT_EQ(sim.Read(0x300, 12), Counting(12, 8));
    EXPECT_EQ(sim.Read(0x400, 1), std::vector<uint8_t>{0xFF}) << "the next page stays untouched";
}

TEST_F(SimAbiTest, MoreThanAPageKeepsTheLastPageOfBytes) {
    sim.Start("[spi]\nsize = 65536\npage = 16\n");
    sim.Command(0x06);
    sim.PageProgram(0x20, Counting(40)); // bytes 24..39 survive, byte k at offset k % 16
    sim.WaitReady();
    std::vector<uint8_t> expected(16);
    for (uint8_t k = 24; k < 40; ++k)
        expected[k % 16] = k;
    // Offset 8 reads 24, not 8 & 24 = 8, so earlier bytes for the same offset leave no bits
    // behind.
    EXPECT_EQ(sim.Read(0x20, 16), expected);
}

TEST_F(SimAbiTest, WritesNeedTheWriteEnableLatchWhichTheyClear) {
    sim.Start("[spi]\nsize = 65536\n");
    // Without the latch the program is ignored.
    sim.PageProgram(0, {0x00});
    EXPECT_EQ(sim.Read(0, 1), std::vector<uint8_t>{0xFF});
    sim.Command(0x06);
    EXPECT_EQ(sim.Status() & 0x02, 0x02);
    sim.Command(0x04);
    EXPECT_EQ(sim.Status() & 0x02, 0x00);
    sim.Command(0x06);
    sim.PageProgram(0, {0x00});
    sim.WaitReady();
    EXPECT_EQ(sim.Status() & 0x02, 0x00) << "the latch clears when the program ends";
    // The latch is gone, so this program at 1 is ignored and address 1 stays 0xFF.
    sim.PageProgram(1, {0x00});
    EXPECT_EQ(sim.Read(0, 2), (std::vector<uint8_t>{0x00, 0xFF}));
}

TEST_F(SimAbiTest, ReadsWrapAtTheEndOfMemoryAndFastReadSkipsTheDummyByte) {
    sim.Start("[spi]\nsize = 64\npage = 16\n");
    // flashWrite fills memory directly, outside the SPI frames.
    ASSERT_TRUE(sim.flashWrite(0, 64, Counting(64).data()));
    // From 62, four bytes run past 63 and wrap to 0 and 1.
    EXPECT_EQ(sim.Read(62, 4), (std::vector<uint8_t>{62, 63, 0, 1}));
    const auto fast = sim.Transfer({0x0B, 0, 0, 63, 0x00, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(std::vector<uint8_t>(fast.begin() + 5, fast.end()), (std::vector<uint8_t>{63, 0, 1}));
    // A read longer than the chip goes round more than once.
    const auto all = sim.Read(0, 130);
    EXPECT_EQ(all[64], 0);
    // Index 64 reads address 0 and index 129 reads 129 - 128 = 1.
    EXPECT_EQ(all[129], 1);
    // High address bits beyond the chip's size are ignored.
    EXPECT_EQ(sim.Read(0x100005, 1), std::vector<uint8_t>{5});
}

TEST_F(SimAbiTest, EraseCommandsClearTheirAreaOnly) {
    struct TCase {
        uint8_t opcode;
        uint32_t address, begin, size;
    };
    // 0x20 clears the 4 KiB sector holding 0x12345, from 0x12000; 0x52 the 32 KiB block from
    // 0x10000; 0xD8 the 64 KiB block from 0x10000; 0xC7 and 0x60 the whole 256 KiB.
    for (const TCase& c :
         {TCase{0x20, 0x12345, 0x12000, 0x1000}, TCase{0x52, 0x12345, 0x10000, 0x8000},
          TCase{0xD8, 0x12345, 0x10000, 0x10000}, TCase{0xC7, 0, 0, 0x40000}, TCase{0x60, 0, 0, 0x40000}}) {
        SCOPED_TRACE(c.opcode);
        sim.Start("[spi]\nsize = 262144\n");
        const std::vector<uint8_t> zeros(0x40000, 0x00);
        // Filling with zeros first makes the erased area stand out as 0xFF against the rest.
        ASSERT_TRUE(sim.flashWrite(0, 0x40000, zeros.data()));
        sim.Command(0x06);
        if (c.opcode == 0xC7 || c.opcode == 0x60)
            sim.Command(c.opcode);
        else
            sim.AddressCommand(c.opcode, c.address);
        sim.WaitReady();
        std::vector<uint8_t> content(0x40000);
        ASSERT_TRUE(sim.flashRead(0, 0x40000, content.data()));
        for (uint32_t a = 0; a < 0x40000; ++a) {
            const uint8_t expected = a >= c.begin && a < c.begin + c.size ? 0xFF : 0x00;
            // ASSERT stops the case at the first wrong byte instead of reporting thousands.
            ASSERT_EQ(content[a], expected) << "at " << a;
        }
    }
}

TEST_F(SimAbiTest, ProtectionRefusesProgramAndChipEraseUntilTheStatusIsWritten) {
    // Status 0x1C guards this whole 64 KiB chip: the program, the chip erase and the sector erase
    // at 0 below all leave memory unchanged.
    sim.Start("[spi]\nsize = 65536\nstatus = 0x1C\n");
    const std::vector<uint8_t> zeros(16, 0x00);
    ASSERT_TRUE(sim.flashWrite(0x100, 16, zeros.data()));
    sim.Command(0x06);
    sim.PageProgram(0, {0x00});
    sim.Command(0x06);
    sim.Command(0xC7);
    sim.Command(0x06);
    sim.AddressCommand(0x20, 0);
    EXPECT_EQ(sim.WaitReady(), 0) << "refused commands start no busy time";
    EXPECT_EQ(sim.Read(0, 1), std::vector<uint8_t>{0xFF});
    EXPECT_EQ(sim.Read(0x100, 1), std::vector<uint8_t>{0x00});
    EXPECT_EQ(sim.Status() & 0x1C, 0x1C);

    sim.Command(0x04);
    sim.Transfer({0x01, 0x00}); // no write-enable latch: ignored
    EXPECT_EQ(sim.Status() & 0x1C, 0x1C);
    sim.Transfer({0x01}); // the one-byte form carries no value
    sim.Command(0x06);
    sim.Transfer({0x01});
    // The one-byte form left the latch set, so the status still shows 0x1C with 0x02.
    EXPECT_EQ(sim.Status(), 0x1C | 0x02);
    sim.Transfer({0x01, 0x00});
    // Eight polls of 1156 us span 9248 us, still inside 10 ms; the ninth passes it and reads
    // ready.
    EXPECT_EQ(sim.WaitReady(), 8) << "10 ms of status write at 1156 us per poll";
    EXPECT_EQ(sim.Status(), 0x00);

    sim.Command(0x06);
    sim.Command(0xC7);
    sim.WaitReady();
    // With the status cleared the chip erase is taken and 0x100 is back to 0xFF.
    EXPECT_EQ(sim.Read(0x100, 1), std::vector<uint8_t>{0xFF});
}

TEST_F(SimAbiTest, EnableWriteStatusOpensOnlyTheNextStatusWrite) {
    // A part without EWSR (the default W25Q64 class) ignores it.
    sim.Start("[spi]\nstatus = 0x1C\n");
    // Without ewsr = 1, 0x50 is ignored, and the status write lacks the latch it needs.
    sim.Command(0x50);
    sim.Transfer({0x01, 0x00});
    sim.WaitReady();
    EXPECT_EQ(sim.Status() & 0x1C, 0x1C);

    // With ewsr = 1, 0x50 opens only the command right after it.
    sim.Start("[spi]\nstatus = 0x1C\newsr = 1\n");
    sim.Command(0x50);
    sim.Command(0x04);
    sim.Transfer({0x01, 0x00});
    EXPECT_EQ(sim.Status() & 0x1C, 0x1C) << "another command came between";
    sim.Command(0x50);
    sim.Transfer({0x01, 0x00});
    sim.WaitReady();
    EXPECT_EQ(sim.Status(), 0x00);
}

TEST_F(SimAbiTest, PartialProtectionGuardsTheTopOrTheBottom) {
    // Level 1 guards the top 1/64 of a 1 MiB chip: 16 KiB; bit 5 moves it to the bottom.
    struct TCase {
        uint8_t status;
        uint32_t guardedSector, freeSector;
    };
    // On 1 MiB the top 16 KiB runs from 0xFC000 to 0xFFFFF, so 0xFC000 is guarded and 0xFB000
    // free; with 0x24 the guard covers 0 to 0x3FFF, so 0x3000 is guarded and 0x4000 free.
    for (const TCase& c : {TCase{0x04, 0xFC000, 0xFB000}, TCase{0x24, 0x3000, 0x4000}}) {
        SCOPED_TRACE(c.status);
        // to_string gives the status in decimal (4 and 36), which the configuration takes as well
        // as hex.
        sim.Start("[spi]\nsize = 1048576\nstatus = " + std::to_string(c.status) + "\n");
        const std::vector<uint8_t> zeros(1048576, 0x00);
        ASSERT_TRUE(sim.flashWrite(0, 1048576, zeros.data()));
        for (uint32_t sector : {c.guardedSector, c.freeSector}) {
            sim.Command(0x06);
            sim.AddressCommand(0x20, sector);
            sim.WaitReady();
        }
        EXPECT_EQ(sim.Read(c.guardedSector, 1), std::vector<uint8_t>{0x00});
        EXPECT_EQ(sim.Read(c.freeSector, 1), std::vector<uint8_t>{0xFF});
        sim.Command(0x06);
        sim.Command(0x60);
        // With a range guarded, the chip erase is refused and starts no busy time.
        EXPECT_EQ(sim.WaitReady(), 0);
        EXPECT_EQ(sim.Read(0x80000, 1), std::vector<uint8_t>{0x00}) << "chip erase refused";
    }
}

TEST_F(SimAbiTest, BusyPollsMatchTheConfiguredTimes) {
    // Each status poll costs 3 bytes at 1.5 MHz (16 us), two 32-byte segments (chip select and data) at
    // 70 us and the 1000 us round trip: 1156 us. The erase runs from the end of the command's frame.
    struct TCase {
        uint8_t opcode;
        int busyPolls;
    };
    for (const TCase& c :
         {TCase{0x02, 0}, TCase{0x20, 38}, TCase{0x52, 103}, TCase{0xD8, 129}, TCase{0xC7, 17301}}) {
        SCOPED_TRACE(c.opcode);
        sim.Start("");
        sim.Command(0x06);
        if (c.opcode == 0x02)
            sim.PageProgram(0, {0x00});
        else if (c.opcode == 0xC7)
            sim.Command(0xC7);
        else
            sim.AddressCommand(c.opcode, 0);
        sim.resetStats();
        EXPECT_EQ(sim.WaitReady(), c.busyPolls);
        const Ch341SimStats stats = sim.Stats();
        EXPECT_EQ(stats.status_polls, static_cast<uint64_t>(c.busyPolls + 1));
        EXPECT_EQ(stats.transfers, stats.status_polls);
        EXPECT_EQ(stats.virtual_us, 1156 * stats.status_polls);
    }
}

TEST_F(SimAbiTest, OnlyStatusReadsAreAnsweredWhileBusy) {
    sim.Start("[spi]\nsize = 65536\n");
    sim.Command(0x06);
    sim.AddressCommand(0x20, 0);
    sim.Command(0x06); // ignored: the erase still runs
    sim.Command(0x04); // ignored as well
    EXPECT_EQ(sim.Read(0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0}), std::vector<uint8_t>(4, 0xFF));
    // 0x03 is the busy bit with the latch still set.
    EXPECT_EQ(sim.Status(), 0x03) << "busy, and the latch stays set until the erase ends";
    sim.WaitReady();
    EXPECT_EQ(sim.Status(), 0x00);
}

TEST_F(SimAbiTest, DeepPowerDownIgnoresAllButRelease) {
    sim.Start("");
    // After 0xB9 every frame reads ones, even the status read.
    sim.Command(0xB9);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0}), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(sim.Status(), 0xFF);
    // RES, with its ID at index 4, is the one command taken; it wakes the chip, so RDID answers
    // again.
    EXPECT_EQ(sim.Transfer({0xAB, 0, 0, 0, 0})[4], 0x16);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xEF);
}

TEST_F(SimAbiTest, StuckBitsNeverProgramToZero) {
    // At 0x10 the bits 0x81 stay set and at 0x12 the bit 0x01, so writing zeros gives 0x81, 0x00,
    // 0x01.
    sim.Start("[spi]\nsize = 65536\n[faults]\nstuck_bits = 0x10:0x81, 0x12:0x01\n");
    sim.Command(0x06);
    sim.PageProgram(0x10, {0x00, 0x00, 0x00});
    sim.WaitReady();
    EXPECT_EQ(sim.Read(0x10, 3), (std::vector<uint8_t>{0x81, 0x00, 0x01}));
}

TEST_F(SimAbiTest, StuckBusyNeverClearsAfterAProgramUntilPowerIsLost) {
    sim.Start("[faults]\nstuck_busy = 1\n");
    sim.Transfer({0x01, 0x00}); // without the latch: nothing starts
    sim.Command(0x06);
    sim.PageProgram(0, {0x00});
    // Busy never clears, so WaitReady gives up at its limit of 3000 and returns -1.
    EXPECT_EQ(sim.WaitReady(3000), -1);
    // Unplugging and plugging in again cuts the power, which ends the busy state; the programmed
    // byte stays.
    sim.unplug();
    sim.plug();
    ASSERT_NE(sim.openDevice(0), -1);
    sim.setStreamMode(0, 0x81);
    EXPECT_EQ(sim.WaitReady(), 0);
    EXPECT_EQ(sim.Read(0, 1), std::vector<uint8_t>{0x00});
}
