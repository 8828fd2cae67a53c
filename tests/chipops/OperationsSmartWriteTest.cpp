// Smart write end to end against the emulated programmer: the image equals the buffer afterwards, the
// summary tells what was done, an earlier read is used only while nothing can have changed the chip,
// and faults fail with the usual messages.
#include "SimOperationFixture.h"

namespace {

// 262144 bytes, the 64 sectors of 4096 bytes in every summary below. The page counts imply
// 256-byte pages, 16 per sector.
constexpr int32_t Size = 262144;
const std::string Matches = "芯片与缓冲区内容一致!";

class OperationsSmartWriteTest : public SimOperationFixture {
protected:
    // The same seed in every test, so Start puts the same content in both chip and buffer and
    // smart write begins with nothing to do.
    std::vector<uint8_t> Old = RandomBytes(Size, 7);

    // Faults are appended to the SPI section. The summary format is replaced by a plain one so the
    // counts can be compared. The hook delivers notifications so a removal is seen in the middle
    // of an operation.
    void Start(const std::string& Faults = "") {
        Configure("[spi]\nsize = 262144\n" + Faults);
        SelectForTest(WithSectors(SpiChip(Size)), Buffer);
        Texts.sSmartWriteSummary = "smart write: %d of %d sectors changed, %d erased, %d pages programmed";
        ch341sim_flash_write(0, Size, Old.data());
        Buffer.Data = Old;
        Window = RecordingWindow{};
        Window.OnProcessMessages = [this] { DeliverNotifications(); };
    }
    // Delivers each notification before the next change, so the link sees the removal and then the
    // return, and ends up connected.
    void Replug() {
        ch341sim_unplug();
        DeliverNotifications();
        ch341sim_plug();
        DeliverNotifications();
        ASSERT_TRUE(Link.Connected());
    }
};

// Clearing bits needs only a program. Setting any bit needs the sector erased and its non-blank
// pages programmed again.
TEST_F(OperationsSmartWriteTest, LeavesTheBufferInTheChipWhateverTheChangesNeed) {
    struct TCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Change;
        const char* Summary;
    };
    const TCase cases[] = {
        {"nothing", [](std::vector<uint8_t>&) {},
         "smart write: 0 of 64 sectors changed, 0 erased, 0 pages programmed"},
        {"bits only cleared",
         [](std::vector<uint8_t>& Data) {
             // Both bytes lie in sector 3, in pages 0x31 and 0x3E. Only bits go from 1 to 0,
             // giving 1 sector, 0 erases and 2 pages.
             Data[0x3123] = 0x00;
             Data[0x3E01] &= 0x0F;
         },
         "smart write: 1 of 64 sectors changed, 0 erased, 2 pages programmed"},
        {"bits set",
         [](std::vector<uint8_t>& Data) {
             // Inverting 256 bytes of sector 9 sets bits. The sector is erased and all 16 of its
             // pages programmed again.
             for (uint32_t i = 0x9000; i < 0x9100; ++i)
                 Data[i] = static_cast<uint8_t>(~Data[i]);
         },
         "smart write: 1 of 64 sectors changed, 1 erased, 16 pages programmed"},
        {"a whole block and a blank page",
         [](std::vector<uint8_t>& Data) {
             // 64 KiB at 0x20000 is sectors 32 to 47: 16 sectors, all erased. Their 256 pages,
             // less the one page left at 0xFF, give 255.
             const auto fresh = RandomBytes(65536, 8);
             std::copy(fresh.begin(), fresh.end(), Data.begin() + 0x20000);
             std::fill(Data.begin() + 0x20100, Data.begin() + 0x20200, 0xFF);
         },
         "smart write: 16 of 64 sectors changed, 16 erased, 255 pages programmed"},
        {"the last sector", [](std::vector<uint8_t>& Data) { Data[Size - 1] = 0xFF; },
         "smart write: 1 of 64 sectors changed, 1 erased, 16 pages programmed"},
    };
    // These guard the cases above. Each edit must really change a byte, and in the way its summary
    // assumes.
    ASSERT_NE(Old[0x3123], 0x00);
    ASSERT_NE(Old[0x3E01] & 0xF0, 0);
    ASSERT_NE(Old[Size - 1], 0xFF);
    for (const auto& c : cases) {
        Start();
        c.Change(Buffer.Data);
        Operations.SmartWrite();
        EXPECT_TRUE(Window.Errors.empty()) << c.Name << ": " << Window.Errors.front();
        EXPECT_TRUE(Flash() == Buffer.Data) << c.Name;
        EXPECT_EQ(Window.Infos, (std::vector<std::string>{c.Summary + std::string("\n") + Matches}))
            << c.Name;
        EXPECT_EQ(Window.Statuses.back().rfind(c.Summary, 0), 0u) << c.Name;
        // A complete smart write means the buffer now matches the chip, so the modified flag is
        // cleared.
        EXPECT_FALSE(Buffer.Modified) << c.Name;
        EXPECT_FALSE(Operations.LastFailed()) << c.Name;
        EXPECT_EQ(Window.Progress.back(), 100) << c.Name;
    }
}

// An EEPROM of 8192 bytes is handled in 32 pieces of 256. Bytes 10 and 5000 fall in pieces 0 and
// 19, so the summary reads 2 of 32, 0 erased, 2 written.
TEST_F(OperationsSmartWriteTest, AnEepromGetsOnlyItsChangedPiecesWritten) {
    Configure("[eeprom]\nmodel = 6\n");
    SelectForTest(EepromChip(8192, 6), Buffer);
    Texts.sSmartWriteSummary = "%d/%d %d %d";
    const auto content = RandomBytes(8192, 9);
    ch341sim_eeprom_write(0, 8192, content.data());
    Buffer.Data = content;
    Buffer.Data[10] = static_cast<uint8_t>(~Buffer.Data[10]);
    Buffer.Data[5000] = static_cast<uint8_t>(~Buffer.Data[5000]);
    Operations.SmartWrite();
    std::vector<uint8_t> eeprom(8192);
    ch341sim_eeprom_read(0, 8192, eeprom.data());
    EXPECT_TRUE(eeprom == Buffer.Data);
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"2/32 0 2\n" + Matches}));
}

TEST_F(OperationsSmartWriteTest, StartsFromAnEarlierReadOnlyWhileNothingCanHaveChangedTheChip) {
    Start();
    // Reads the whole chip, then flips one byte so the following smart write has a change to make.
    auto readThenChange = [this](uint32_t Address) {
        Operations.Read();
        ASSERT_TRUE(Window.Errors.empty());
        Buffer.Data[Address] = static_cast<uint8_t>(~Buffer.Data[Address]);
    };
    // Returns whether the smart write started from the earlier read instead of reading the chip
    // again.
    auto smartWrite = [this](const char* Name) {
        Window.Errors.clear();
        Operations.SmartWrite();
        EXPECT_TRUE(Window.Errors.empty()) << Name;
        EXPECT_TRUE(Flash() == Buffer.Data) << Name;
        return Operations.LastSmartWrite().ReusedRead;
    };

    readThenChange(0x1000);
    ch341sim_reset_stats();
    EXPECT_TRUE(smartWrite("after a read"));
    // Rereading the 256 KiB chip would move far more than 65536 bytes.
    EXPECT_LT(Stats().bytes, 65536u) << "the chip was not read again";
    Buffer.Data[0x2000] ^= 0x80;
    // The smart write just before this one changed the chip, so its read cannot be reused.
    EXPECT_FALSE(smartWrite("after a smart write"));

    readThenChange(0x3000);
    Options.IsWriteCompleteVerify = false; // the chip is not erased: the program leaves it differing
    Operations.Program();
    Buffer.Data[0x3000] ^= 0x01;
    EXPECT_FALSE(smartWrite("after a program"));

    readThenChange(0x4000);
    // Erasing a range changes the chip, so the read made before it is no longer trusted.
    Operations.SetRange({0x8000, 0x9000});
    Operations.Erase();
    Operations.SetRange({});
    EXPECT_FALSE(smartWrite("after a range erase"));

    readThenChange(0x5000);
    Replug();
    EXPECT_FALSE(smartWrite("after a replug"));

    readThenChange(0x6000);
    Operations.Detect(false);
    EXPECT_FALSE(smartWrite("after a detection"));

    readThenChange(0x7000);
    // A different chip ID on the selected chip makes the earlier read belong to another chip.
    Chip.ChipInfo.ID += 1;
    EXPECT_FALSE(smartWrite("for another chip"));

    // A read of only the first 4 KiB does not count as a read of the chip.
    Operations.SetRange({0, 0x1000});
    Operations.Read();
    Operations.SetRange({});
    Buffer.Data[0x9000] ^= 0x10;
    EXPECT_FALSE(smartWrite("after a read of a range"));
}

TEST_F(OperationsSmartWriteTest, ARangeChangesOnlyItsBytesEvenInsideSectorsItCuts) {
    Start();
    // 0xFF sets bits almost everywhere, so every sector differs from the chip.
    std::fill(Buffer.Data.begin(), Buffer.Data.end(), 0xFF); // bits set everywhere: every sector differs
    // The range cuts sector 1 (from 0x1800) and sector 2 (up to 0x2100). Both are erased, but
    // bytes outside the range must come back as Old.
    Operations.SetRange({0x1800, 0x2100});
    Operations.SmartWrite();
    EXPECT_TRUE(Window.Errors.empty());
    std::vector<uint8_t> expected = Old;
    std::fill(expected.begin() + 0x1800, expected.begin() + 0x2100, 0xFF);
    EXPECT_TRUE(Flash() == expected);
    EXPECT_EQ(Operations.LastSmartWrite().Sectors, 2u);
    EXPECT_EQ(Operations.LastSmartWrite().Erased, 2u);
    EXPECT_TRUE(Buffer.Modified) << "only a part of the buffer went to the chip";
}

// Each case changes sector 9 and puts 0xFE at 0x9010. There a stuck bit 0x01 keeps bit 0 from
// programming to 0, and the read-back fails. The unplug cases cut the run after 20 or after 90
// transfers, in its read or in its writing.
TEST_F(OperationsSmartWriteTest, FaultsFailWithTheUsualMessagesAndNeverClaimSuccess) {
    struct TCase {
        const char* Name;
        const char* Faults;
        std::string Error;
    };
    const TCase cases[] = {
        {"pulled out while reading", "[faults]\nunplug_after_transfers = 20\n", "未发现有编程器连接到电脑!"},
        {"pulled out while writing", "[faults]\nunplug_after_transfers = 90\n", "未发现有编程器连接到电脑!"},
        {"stuck bit", "[faults]\nstuck_bits = 0x9010:0x01\n", "芯片内容与缓冲区内容不一致."},
        {"busy for ever", "[faults]\nstuck_busy = 1\n", "擦除操作超时失败!"},
    };
    for (const auto& c : cases) {
        Start(c.Faults);
        for (uint32_t i = 0x9000; i < 0x9100; ++i)
            Buffer.Data[i] = static_cast<uint8_t>(~Old[i]);
        Buffer.Data[0x9010] = 0xFE;
        Operations.SmartWrite();
        EXPECT_EQ(Window.Errors, (std::vector<std::string>{c.Error})) << c.Name;
        EXPECT_TRUE(Window.Infos.empty()) << c.Name;
        EXPECT_TRUE(Operations.LastFailed()) << c.Name;
        EXPECT_TRUE(Buffer.Modified) << c.Name;
        EXPECT_LT(Window.Progress.back(), 100) << c.Name;
    }
}

// Three changed bytes set bits in sectors 1, 5 and 9. The stop is requested once the busy
// programming text follows the read's statuses. Writing ends after sector 1, at 0x00002000, and
// sectors 5 and 9 keep Old.
TEST_F(OperationsSmartWriteTest, AStopEndsAfterTheSectorBeingWrittenWithTheRestUntouched) {
    Start();
    for (const uint32_t sector : {0x1000u, 0x5000u, 0x9000u})
        Buffer.Data[sector + 1] = static_cast<uint8_t>(~Old[sector + 1]);
    // Stop is pressed once the writing has begun (the busy text comes back after the read's).
    Window.OnProcessMessages = [this] {
        DeliverNotifications();
        if (Window.Statuses.size() >= 3 && Window.Statuses.back() == "正在编程中...")
            Operations.RequestStop();
    };
    Operations.SmartWrite();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"操作已停止于 0x00002000."}));
    EXPECT_TRUE(Window.Infos.empty());
    std::vector<uint8_t> expected = Old;
    std::copy(Buffer.Data.begin() + 0x1000, Buffer.Data.begin() + 0x2000, expected.begin() + 0x1000);
    EXPECT_TRUE(Flash() == expected);
    EXPECT_TRUE(Buffer.Modified);
    // Bit 1 of the status register is the write-enable latch; it must be clear after the stop.
    EXPECT_EQ(ch341sim_flash_status() & 0x02, 0) << "the chip is left write-disabled";
}

TEST_F(OperationsSmartWriteTest, AFailedReadWritesNothingAndTheNextSmartWriteReadsAgain) {
    // The removal after 30 transfers falls in the read, so nothing is written. The second smart
    // write must read the chip afresh and write both changes.
    Start("[faults]\nunplug_after_transfers = 30\n");
    Buffer.Data[0x100] = static_cast<uint8_t>(~Buffer.Data[0x100]);
    Buffer.Data[0x3F000] = static_cast<uint8_t>(~Buffer.Data[0x3F000]);
    Operations.SmartWrite();
    EXPECT_TRUE(Flash() == Old) << "nothing may be written from a partial read";
    ch341sim_plug();
    DeliverNotifications();
    ASSERT_TRUE(Link.Connected());
    Window.Errors.clear();
    Operations.SmartWrite();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_FALSE(Operations.LastSmartWrite().ReusedRead);
    EXPECT_TRUE(Flash() == Buffer.Data);
}

// With SmartWrite on, the sequence writes only the one changed sector. The inverted byte sets
// bits, so that sector is erased.
TEST_F(OperationsSmartWriteTest, TheAutomaticSequenceWritesSmartlyInsteadOfErasingTheChip) {
    Start();
    Buffer.Data[0x2222] = static_cast<uint8_t>(~Buffer.Data[0x2222]);
    Options.SmartWrite = true;
    Operations.Auto();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(Flash() == Buffer.Data);
    EXPECT_EQ(Operations.LastSmartWrite().Changed, 1u);
    EXPECT_EQ(Operations.LastSmartWrite().Erased, 1u);
    EXPECT_TRUE(Window.Infos.empty()) << "the sequence shows no box of its steps";
}

// 0x1800010 less 16 MiB is 0x800010. An erase sent with three address bytes would wipe the zero
// placed there instead of the one above. Changing 0x00 to 0x12 at 0x1800010 sets bits and so needs
// the one sector in the range erased.
TEST_F(OperationsSmartWriteTest, WorksAbove16MiBInEveryAddressMethod) {
    constexpr int32_t Big = 32 << 20;
    for (const auto& [method, chip] :
         {std::pair{"en4b", SwitchedChip(Big)}, std::pair{"opcodes", CommandChip(Big)}}) {
        Configure(std::string("[spi]\nsize = 33554432\njedec = EF4019\nrems = EF18\naddr4 = ") + method +
                  "\n");
        SelectForTest(WithSectors(chip), Buffer);
        // A zero above 16 MiB that must become 0x12 (an erase), and one at the same place below 16 MiB
        // that an erase sent with three address bytes would clear.
        const uint8_t zero = 0x00;
        ch341sim_flash_write(0x1800010, 1, &zero);
        ch341sim_flash_write(0x800010, 1, &zero);
        Buffer.Data[0x1800010] = 0x12;
        Operations.SetRange({0x1800000, 0x1801000});
        Operations.SmartWrite();
        EXPECT_TRUE(Window.Errors.empty()) << method;
        EXPECT_EQ(Operations.LastSmartWrite().Erased, 1u) << method;
        EXPECT_EQ(ch341sim_flash_four_byte_mode(), 0) << method;
        uint8_t byte = 0;
        ch341sim_flash_read(0x1800010, 1, &byte);
        EXPECT_EQ(byte, 0x12) << method;
        ch341sim_flash_read(0x800010, 1, &byte);
        EXPECT_EQ(byte, 0x00) << method << ": the erase wrapped below 16 MiB";
        // The range is cleared so the next method starts with the whole chip.
        Operations.SetRange({});
    }
}

} // namespace
