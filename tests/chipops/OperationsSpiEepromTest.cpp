// The operations on 25-series SPI EEPROMs against the emulated part.
#include "SimOperationFixture.h"

namespace {

class OperationsSpiEepromTest : public SimOperationFixture {
protected:
    // The chip as its database row gives it.
    static TChipInfo SpiEepromChip(const char* Name, int32_t Size, int32_t Page, int32_t AddressBytes) {
        TChipInfo chip;
        chip.ChipName = Name;
        chip.Size = Size;
        chip.SectorSize = Page;
        chip.AddressBytes = AddressBytes;
        chip.ChipType = ChipTypeCode::SpiEeprom;
        return chip;
    }
};

struct TPart {
    const char* Name;
    int32_t Size, Page, AddressBytes;
};

// One address byte (the 512-byte part with address bit 8 in the opcode too), two and three bytes.
constexpr TPart Parts[] = {
    {"25AA010A", 128, 16, 1}, {"25LC040", 512, 16, 1}, {"25LC640", 8192, 32, 2}, {"M95M02", 262144, 256, 3}};

TEST_F(OperationsSpiEepromTest, EveryOperationOnEveryAddressWidth) {
    for (const TPart& part : Parts) {
        Configure(std::string("[spi_eeprom]\nmodel = ") + part.Name + "\n");
        SelectForTest(SpiEepromChip(part.Name, part.Size, part.Page, part.AddressBytes), Buffer);
        Window = RecordingWindow{};
        const auto content = RandomBytes(static_cast<size_t>(part.Size), 11);
        Buffer.Data = content;
        Operations.Program();
        EXPECT_EQ(Window.Errors, std::vector<std::string>{}) << part.Name;
        EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片与缓冲区内容一致!"})) << part.Name;
        EXPECT_TRUE(Flash() == content) << part.Name << ": the chip holds what was programmed";

        Buffer.Data.assign(content.size(), 0x00);
        Operations.Read();
        EXPECT_TRUE(Buffer.Data == content) << part.Name;
        Window = RecordingWindow{};
        Operations.BlankCheck();
        EXPECT_EQ(Window.Errors, (std::vector<std::string>{"该芯片不为空."})) << part.Name;

        Window = RecordingWindow{};
        Operations.Erase();
        EXPECT_EQ(Window.Infos.size(), 1u) << part.Name;
        EXPECT_TRUE(Flash() == std::vector<uint8_t>(content.size(), 0xFF)) << part.Name;
        Operations.BlankCheck();
        EXPECT_EQ(Window.Infos.back(), "芯片是空白的!") << part.Name;
        EXPECT_TRUE(Window.Errors.empty()) << part.Name;
        EXPECT_EQ(ch341sim_flash_status() & 0x03, 0) << part.Name << ": left idle and write-disabled";
    }
}

// Each page costs three USB exchanges (WREN, WRITE, the poll that finds it ready) and the polls that
// cover its write cycle; nothing more may be spent per page.
TEST_F(OperationsSpiEepromTest, A25LC640ProgramIsBoundByItsWriteCycles) {
    // The bounds below are for the typical part (5 ms write cycle), whatever profile the run chose.
    Configure("[programmer]\ntiming = typical\n[spi_eeprom]\nmodel = 25LC640\n");
    SelectForTest(SpiEepromChip("25LC640", 8192, 32, 2), Buffer);
    Buffer.Data = RandomBytes(8192, 12);
    const uint64_t start = ch341sim_now_us();
    Operations.Program();
    const uint64_t elapsed = ch341sim_now_us() - start;
    EXPECT_TRUE(Window.Errors.empty());
    std::printf("25LC640 program and verify: %.3f s modelled, %llu status polls\n", elapsed / 1e6,
                static_cast<unsigned long long>(Stats().status_polls));
    // 256 pages, 5 ms each at the least, and at most one USB exchange lost per page beyond that.
    EXPECT_GT(elapsed, 256u * 5000u);
    EXPECT_LT(elapsed, 256u * (5000u + 4u * 1200u));
    EXPECT_LE(Stats().status_polls, 256u * 6u);
}

TEST_F(OperationsSpiEepromTest, PagesGoSeveralToOneBatchExchange) {
    Configure("[programmer]\ntiming = typical\n[spi_eeprom]\nmodel = 25LC640\n");
    ASSERT_NE(Link.Library().SpiBatch(), nullptr);
    SelectForTest(SpiEepromChip("25LC640", 8192, 32, 2), Buffer);
    Buffer.Data = RandomBytes(8192, 15);
    Options.IsWriteCompleteVerify = false;
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(Flash() == Buffer.Data);
    // The protection check and the closing write disable, then one batch per 256-byte step of 8 pages.
    EXPECT_LE(Stats().transfers, 4u + 8192u / 256u) << Stats().transfers;
    // The protection check reads the register (and waits ready) before the first page.
    EXPECT_GE(Stats().status_polls, 256u);
    EXPECT_LE(Stats().status_polls, 2u + 256u) << "the protection check's, then one per page";
    EXPECT_EQ(ch341sim_flash_status() & 0x03, 0) << "left idle and write-disabled";
}

struct TSpiEepromFault {
    const char* Name;
    std::string Faults;
    std::string Error; // the start of the message
    bool Disconnected;
};

TEST_F(OperationsSpiEepromTest, FaultsInABatchEndAsFrameByFrame) {
    const TSpiEepromFault faults[] = {
        {"stuck bits", "stuck_bits = 0x123:0x10\n", Texts.sChipContentDifferent, false},
        {"status never clears", "stuck_busy = 1\n", Texts.sWriteOperTimeout, false},
        {"pulled out mid-batch", "unplug_during_transfer = 6\n", Texts.sNoCH341, true},
    };
    for (const TSpiEepromFault& fault : faults) {
        Configure("[spi_eeprom]\nmodel = 25LC640\n[faults]\n" + fault.Faults);
        Window = RecordingWindow{};
        Window.OnProcessMessages = [this] { DeliverNotifications(); };
        SelectForTest(SpiEepromChip("25LC640", 8192, 32, 2), Buffer);
        Buffer.Data = RandomBytes(8192, 16);
        Buffer.Data[0x123] = 0x00; // a bit that cannot store a 0 is needed here
        Operations.Program();
        ExpectFailure(fault.Name, fault.Error, fault.Disconnected);
    }
}

TEST_F(OperationsSpiEepromTest, BlockProtectionIsClearedUnlessThePinLocksIt) {
    Configure("[spi_eeprom]\nmodel = 25LC640\nstatus = 0x0C\n");
    SelectForTest(SpiEepromChip("25LC640", 8192, 32, 2), Buffer);
    Buffer.Data = RandomBytes(8192, 13);
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(Flash() == Buffer.Data);
    EXPECT_EQ(ch341sim_flash_status() & 0x8C, 0) << "BP0 and BP1 cleared";
    ASSERT_EQ(Window.Infos.size(), 1u);
    EXPECT_NE(Window.Infos[0].find("BP=3"), std::string::npos)
        << "never cleared silently: " << Window.Infos[0];

    // WPEN with WP held low: the register stays locked, nothing is written, and the user is told why.
    const std::vector<uint8_t> before = Flash();
    Configure("[spi_eeprom]\nmodel = 25LC640\nstatus = 0x8C\nwp = 1\n");
    ch341sim_flash_write(0, 8192, before.data());
    Window = RecordingWindow{};
    Buffer.Data = RandomBytes(8192, 14);
    Operations.Program();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{Texts.sStatusLocked}));
    EXPECT_TRUE(Flash() == before);
    Window = RecordingWindow{};
    Operations.Erase();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{Texts.sStatusLocked}));
    EXPECT_TRUE(Flash() == before);
}

TEST_F(OperationsSpiEepromTest, ADamagedRowIsRefusedBeforeAnythingIsSent) {
    Configure("[spi_eeprom]\nmodel = 25LC640\n");
    const TChipInfo damaged[] = {SpiEepromChip("bad", 8192, 32, 1), SpiEepromChip("bad", 8192, 0, 2),
                                 SpiEepromChip("bad", 8192, 48, 2), SpiEepromChip("bad", 8192, 32, 4)};
    for (const TChipInfo& chip : damaged) {
        SelectForTest(chip, Buffer);
        Window = RecordingWindow{};
        Operations.Program();
        EXPECT_EQ(Window.Errors, (std::vector<std::string>{Texts.sBadChipRow}))
            << chip.SectorSize << "/" << chip.AddressBytes;
    }
    EXPECT_EQ(Stats().transfers, 0u);
}

} // namespace
