// Program and erase against write-protected chips of the emulated programmer: protection removed and
// said, kept and refused with its cause before anything is written, and put back when asked.
#include "FormatText.h"
#include "SimOperationFixture.h"
#include "StatusRegisters.h"

namespace {

constexpr int32_t Size = 8388608;

class OperationsProtectionTest : public SimOperationFixture {
protected:
    // Flash and buffer hold different random data, so anything programmed or erased shows.
    // A re-read configuration keeps a chip it describes again: an empty socket first makes it new.
    void Start(const std::string& Spi, const TChipInfo& Chip) {
        Configure("[spi]\njedec = none\n");
        Configure("[spi]\n" + Spi);
        ch341sim_flash_write(0, Size, RandomBytes(Size, 7).data());
        SelectForTest(Chip, Buffer);
        Buffer.Data = RandomBytes(Size, 8);
        Window = RecordingWindow{};
        Window.OnProcessMessages = [this] { DeliverNotifications(); };
    }
    TStatusValues ChipStatus() { return TStatusRegisterAccess(Link.DriverApi(), Chip.ChipInfo).Read(); }
    std::string Range(uint32_t Begin, uint32_t End) {
        return RangeText({Begin, End}, Size, Texts.RangeWords);
    }
    void ExpectRefusedUnchanged(const std::string& Error) {
        EXPECT_TRUE(Operations.LastFailed());
        EXPECT_EQ(Window.Errors, std::vector<std::string>{Error});
        EXPECT_TRUE(Window.Infos.empty());
        EXPECT_TRUE(Flash() == RandomBytes(Size, 7)) << "nothing may be programmed or erased";
    }
};

TEST_F(OperationsProtectionTest, ProtectionTheRowValueClearsIsRemovedAndSaid) {
    Start("status = 0x14\n", SpiChip(Size));
    const std::string note = FormatText(Texts.sProtectionRemoved, {"BP=5", Range(0x600000, 0x800000)});
    Operations.Erase();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    EXPECT_EQ(Window.Infos, std::vector<std::string>{Texts.sEraseOk + "\n" + note});
    EXPECT_NE(Window.Statuses.back().find(note), std::string::npos) << Window.Statuses.back();
    EXPECT_EQ(ch341sim_flash_status(), 0x00);

    Start("status = 0x14\n", SpiChip(Size));
    ch341sim_flash_write(0, Size, std::vector<uint8_t>(Size, 0xFF).data());
    Operations.Program();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    EXPECT_EQ(Window.Infos, std::vector<std::string>{Texts.sChipVerfyOK + "\n" + note});
    EXPECT_TRUE(Flash() == Buffer.Data);
}

TEST_F(OperationsProtectionTest, ReprotectPutsTheProtectionBack) {
    Start("status = 0x14\n", SpiChip(Size));
    ch341sim_flash_write(0, Size, std::vector<uint8_t>(Size, 0xFF).data());
    Options.Reprotect = true;
    Options.IsWriteCompleteVerify = false;
    Operations.Program();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    EXPECT_EQ(ch341sim_flash_status(), 0x14);
    ASSERT_EQ(Window.Infos.size(), 1u);
    EXPECT_NE(
        Window.Infos[0].find(FormatText(Texts.sProtectionRestored, {"BP=5", Range(0x600000, 0x800000)})),
        std::string::npos)
        << Window.Infos[0];
    EXPECT_TRUE(Flash() == Buffer.Data);
}

TEST_F(OperationsProtectionTest, WpPinLowWithSrp0StopsBeforeAnyProgramOrErase) {
    const std::string error = FormatText(Texts.sWpPinLow, {"BP=7", Range(0, Size)});
    for (bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase" : "program");
        Start("status = 0x9C\nwp_pin = 0\n", SpiChip(Size));
        erase ? Operations.Erase() : Operations.Program();
        ExpectRefusedUnchanged(error);
        EXPECT_EQ(ch341sim_flash_status(), 0x9C);
        EXPECT_TRUE(Buffer.Modified) << "the buffer was not written";
    }
    // --unprotect cannot help against the pin either.
    Start("status = 0x9C\nwp_pin = 0\n", SpiChip(Size));
    Options.Unprotect = true;
    Operations.Program();
    ExpectRefusedUnchanged(error);
    // With the pin high the same chip is written.
    Start("status = 0x9C\nwp_pin = 1\n", SpiChip(Size));
    Operations.Erase();
    EXPECT_FALSE(Operations.LastFailed());
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
}

// Smart write and the erase of a range change the chip too: the same check stands before them.
TEST_F(OperationsProtectionTest, SmartWriteAndRangeEraseMeetTheSameCheck) {
    const std::string error = FormatText(Texts.sWpPinLow, {"BP=7", Range(0, Size)});
    Start("status = 0x9C\nwp_pin = 0\n", WithSectors(SpiChip(Size)));
    Operations.SmartWrite();
    ExpectRefusedUnchanged(error);
    Start("status = 0x9C\nwp_pin = 0\n", WithSectors(SpiChip(Size)));
    Operations.SetRange({0x10000, 0x20000});
    Operations.Erase();
    ExpectRefusedUnchanged(error);
    Operations.SetRange({});

    Start("status = 0x14\n", WithSectors(SpiChip(Size)));
    Operations.SmartWrite();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    const std::string note = FormatText(Texts.sProtectionRemoved, {"BP=5", Range(0x600000, 0x800000)});
    ASSERT_EQ(Window.Infos.size(), 1u);
    EXPECT_NE(Window.Infos[0].find(note), std::string::npos) << Window.Infos[0];
    EXPECT_TRUE(Flash() == Buffer.Data);
}

TEST_F(OperationsProtectionTest, CmpKeptInSr2IsFoundAndUnprotectClearsIt) {
    TChipInfo chip = SpiChip(Size);
    chip.StatusLayout = slWinbond;
    // CMP with BP=1: everything but the top 128 KiB.
    Start("sr2 = 1\nsr3 = 1\nstatus = 0x04\nstatus2 = 0x42\n", chip);
    const std::string kept = FormatText(Texts.sProtectionKept, {"BP=0, CMP=1", Range(0, Size)});
    Operations.Program();
    ExpectRefusedUnchanged(kept);

    Start("sr2 = 1\nsr3 = 1\nstatus = 0x04\nstatus2 = 0x42\n", chip);
    Options.Unprotect = true;
    Operations.Erase();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    const TStatusValues now = ChipStatus();
    EXPECT_EQ(now.Registers[0], 0x00);
    EXPECT_EQ(now.Registers[1], 0x02) << "QE stays, CMP goes";
    EXPECT_EQ(Window.Infos.back(),
              Texts.sEraseOk + "\n" +
                  FormatText(Texts.sProtectionRemoved, {"BP=1, CMP=1", Range(0, 0x7E0000)}));
    EXPECT_TRUE(Flash() == std::vector<uint8_t>(Size, 0xFF));
}

TEST_F(OperationsProtectionTest, ARowValueThatLeavesBpBitsIsRefusedUnlessUnprotect) {
    TChipInfo chip = SpiChip(Size);
    chip.WP = 0x0C; // the row's own value guards the top 1/16
    Start("", chip);
    Operations.Erase();
    ExpectRefusedUnchanged(FormatText(Texts.sProtectionKept, {"BP=3", Range(0x780000, 0x800000)}));

    Start("", chip);
    Options.Unprotect = true;
    Operations.Erase();
    EXPECT_FALSE(Operations.LastFailed());
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
}

TEST_F(OperationsProtectionTest, AStatusThatReadsBackOtherwiseNamesBothValues) {
    TChipInfo chip = SpiChip(Size);
    chip.StatusLayout = slWinbond;
    // SRP0 with SRP1: locked whatever the pin, so the WP# pin is not the one to blame.
    Start("sr2 = 1\nstatus = 0x9C\nstatus2 = 0x01\n", chip);
    Operations.Program();
    ExpectRefusedUnchanged(FormatText(Texts.sStatusReadBack, {"0x00", "0x9C", Range(0, Size)}));
}

TEST_F(OperationsProtectionTest, EwsrPartsAreUnprotectedWithEwsr) {
    TChipInfo chip = SpiChip(Size);
    chip.StatusLayout = slSst25;
    chip.WP = 0x3C; // BP3..BP0 all set: the row keeps everything guarded
    Start("ewsr = 1\nstatus = 0x3C\nblock_protect = bp3\n", chip);
    Options.Unprotect = true;
    Operations.Erase();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
    EXPECT_TRUE(Flash() == std::vector<uint8_t>(Size, 0xFF));
}

TEST_F(OperationsProtectionTest, TheSequenceSaysWhatItRemovedAtItsEnd) {
    Start("status = 0x1C\n", SpiChip(Size));
    Operations.Auto();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    EXPECT_EQ(Window.Infos,
              std::vector<std::string>{FormatText(Texts.sProtectionRemoved, {"BP=7", Range(0, Size)})});
    EXPECT_TRUE(Flash() == Buffer.Data);
}

// A row that names SR2 for a part without it: the register drives nothing and reads 0xFF, which must
// not read as CMP set (the whole chip guarded) nor be written back.
TEST_F(OperationsProtectionTest, ARegisterThatDoesNotAnswerIsNoProtection) {
    TChipInfo chip = SpiChip(Size);
    chip.StatusLayout = slWinbond;
    Start("status = 0x1C\n", chip);
    const TStatusValues before = ChipStatus();
    EXPECT_EQ(before.Answered, 0x01);
    EXPECT_EQ(TStatusLayout::Of(slWinbond).Describe(before)[1], "SR2: no answer");
    Options.Unprotect = true;
    Operations.Erase();
    ASSERT_FALSE(Operations.LastFailed()) << Window.Errors.front();
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
}

// A part that shows its address mode (SR3 ADS on W25Q256-class parts) is asked after EN4B: one that
// stayed in 3-byte mode would put every page 16 MiB too low.
TEST_F(OperationsProtectionTest, A4ByteModeTheChipDidNotEnterStopsBeforeAnyFrame) {
    constexpr uint32_t Large = 33554432;
    TChipInfo chip = SwitchedChip(Large);
    chip.StatusLayout = slWinbondBp3;
    Configure("[spi]\nsize = 33554432\naddr4 = opcodes\nsr3 = 1\n"); // EN4B is ignored
    SelectForTest(chip, Buffer);
    Buffer.Data.assign(Large, 0x00);
    Window = RecordingWindow{};
    Operations.Program();
    EXPECT_EQ(Window.Errors,
              std::vector<std::string>{FormatText(Texts.sFourByteModeNotEntered, {"SR3.ADS"})});
    uint8_t top = 0;
    ch341sim_flash_read(Large - 1, 1, &top);
    EXPECT_EQ(top, 0xFF) << "nothing may be written";
    EXPECT_TRUE(Buffer.Modified);

    Configure("[spi]\nsize = 33554432\naddr4 = en4b\nsr3 = 1\n");
    Window = RecordingWindow{};
    Operations.Read();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    EXPECT_EQ(ch341sim_flash_four_byte_mode(), 0) << "left again";
}

} // namespace
