// The operations on 93-series Microwire EEPROMs against the emulated programmer, whose part is clocked
// pin by pin as the USB driver clocks a real one.
#include "MicrowireChip.h"
#include "SimOperationFixture.h"

namespace {

// Each test runs one emulated Microwire part. The program may be told a word size that differs
// from the part's own, so a wrong setting can be tested.
class OperationsSimMicrowireTest : public SimOperationFixture {
protected:
    // The emulated part, and the same part selected in the program with the word size `selectedOrg`.
    void Use(const std::string& Model, int32_t Size, int ChipOrg, int SelectedOrg,
             const std::string& Extra = {}) {
        // ChipOrg goes into the emulated part's configuration, together with any extra section
        // such as faults. SelectedOrg only goes into the program's selection below, so the two can
        // differ.
        Configure("[microwire]\nmodel = " + Model + "\norg = " + std::to_string(ChipOrg) + "\n" + Extra);
        TChipInfo chip;
        chip.ChipName = Model;
        chip.Size = Size;
        SelectForTest(chip, Buffer);
        // These are set on the selected chip after SelectForTest, so the operations take it as a
        // 93-series part with the chosen word size.
        Chip.Family = fmMicrowire93;
        Chip.Microwire = {SelectedOrg, true};
    }
    // Reads the whole emulated part straight from the emulator, bypassing the operations. It is
    // used to check what a program or erase really left.
    std::vector<uint8_t> ChipContent() {
        std::vector<uint8_t> content(ch341sim_microwire_size());
        ch341sim_microwire_read(0, static_cast<uint32_t>(content.size()), content.data());
        return content;
    }
    // Writes the content straight into the emulated part from address 0.
    void Fill(const std::vector<uint8_t>& Content) {
        ch341sim_microwire_write(0, static_cast<uint32_t>(Content.size()), Content.data());
    }
    // 0xFF in every byte is what the erase test expects after an erase.
    static std::vector<uint8_t> Blank(size_t Size) { return std::vector<uint8_t>(Size, 0xFF); }
};

// One emulated part: its model, its size in bytes, and its word size (8 or 16).
struct TPart {
    const char* Model;
    int32_t Size;
    int Org;
};
// Covers four densities. 93C46 and 93C86 appear in both word sizes, 93C56 only as x8 and 93C66
// only as x16.
constexpr TPart Parts[] = {{"93C46", 128, 8},  {"93C46", 128, 16}, {"93C56", 256, 8},
                           {"93C66", 512, 16}, {"93C86", 2048, 8}, {"93C86", 2048, 16}};

// Gives labels such as "93C46 x16" for the failure messages.
std::string Name(const TPart& Part) {
    return std::string(Part.Model) + " x" + std::to_string(Part.Org);
}

// The program's word size matches the part's in every case, so the read must give back exactly the
// content that was filled in.
TEST_F(OperationsSimMicrowireTest, ReadsEveryDensityInBothOrganisations) {
    for (const TPart& part : Parts) {
        Use(part.Model, part.Size, part.Org, part.Org);
        const auto content = RandomBytes(static_cast<size_t>(part.Size), 7);
        Fill(content);
        Operations.Read();
        EXPECT_TRUE(Window.Errors.empty()) << Name(part);
        EXPECT_TRUE(Buffer.Data == content) << Name(part);
    }
}

// The seed differs from the read test's, so the program really has to change the part.
TEST_F(OperationsSimMicrowireTest, ProgramsVerifiesAndLeavesThePartWriteProtected) {
    for (const TPart& part : Parts) {
        Use(part.Model, part.Size, part.Org, part.Org);
        Buffer.Data = RandomBytes(static_cast<size_t>(part.Size), 11);
        Operations.Program();
        EXPECT_TRUE(Window.Errors.empty())
            << Name(part) << ": " << (Window.Errors.empty() ? "" : Window.Errors[0]);
        EXPECT_EQ(Window.Infos.back(), Texts.sChipVerfyOK) << Name(part);
        EXPECT_TRUE(ChipContent() == Buffer.Data) << Name(part);

        // EWDS ended the program: an ERAL sent now changes nothing.
        const TMicrowireApi& api = Link.Library().Microwire();
        // Sends an erase-all directly through the driver API with the selected format. It bypasses
        // the operations, so the only thing that can stop it is the disable left by the program.
        ASSERT_TRUE(MicrowireEraseAll(api, 0, SelectedMicrowireFormat(Chip)));
        // The wait result is checked before comparing again; the content must still equal the
        // programmed buffer.
        EXPECT_NE(api.WaitReady(0, 50), 0);
        EXPECT_TRUE(ChipContent() == Buffer.Data) << Name(part);
        // Clears the recording window so the next part's errors and infos start empty, and back()
        // refers to that part.
        Window = {};
    }
}

// Random content makes the first blank check fail with one error. The window is not cleared, so
// the infos after it hold only the erase and blank-check messages.
TEST_F(OperationsSimMicrowireTest, EraseBlankCheckAndAuto) {
    Use("93C66", 512, 8, 8);
    Fill(RandomBytes(512, 3));
    Operations.BlankCheck();
    EXPECT_EQ(Window.Errors, std::vector<std::string>{Texts.sNoChipEmpty});
    Operations.Erase();
    EXPECT_TRUE(ChipContent() == Blank(512));
    Operations.BlankCheck();
    // Errors still holds the earlier failure; only the infos are compared here.
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{Texts.sEraseOk, Texts.sChipBlank}));

    Buffer.Data = RandomBytes(512, 4);
    Window = {};
    Operations.Auto();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(ChipContent() == Buffer.Data);
    Operations.Verify();
    EXPECT_EQ(Window.Infos.back(), Texts.sChipVerfyOK);
}

// The part stays busy for ever. The program and then the erase must each end in their own
// time-out, leave the sequence idle and give the controls back.
TEST_F(OperationsSimMicrowireTest, APartThatNeverReportsReadyEndsInATimeOut) {
    Use("93C46", 128, 16, 16, "[faults]\nstuck_busy = 1\n");
    Buffer.Data = RandomBytes(128, 5);
    // Time is taken on the emulated programmer's clock, which is the clock the time-outs run on.
    const uint64_t start = ch341sim_now_us();
    Operations.Program();
    EXPECT_EQ(Window.Errors, std::vector<std::string>{Texts.sWriteOperTimeout});
    Operations.Erase();
    EXPECT_EQ(Window.Errors.back(), Texts.sEraseTimeout);
    EXPECT_EQ(Operations.SequenceState(), ssIdle);
    EXPECT_EQ(Window.Enabled.back(), true);
    // Bounded by the write time-outs on the programmer's clock, not by anything the part does.
    EXPECT_LT(ch341sim_now_us() - start, 1000000u);
}

// The part is x16 but the program believes x8. The read-back differs, and the error carries the
// organisation hint in both program and verify.
TEST_F(OperationsSimMicrowireTest, AWrongOrganisationFailsTheVerifyWithAHint) {
    Use("93C66", 512, 16, 8);
    Buffer.Data = RandomBytes(512, 6);
    Operations.Program();
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0], Texts.sChipContentDifferent + "\n" + Texts.sCheckOrgSetting);
    Operations.Verify();
    EXPECT_EQ(Window.Errors.back(), Texts.sChipContentDifferent + "\n" + Texts.sCheckOrgSetting);
}

// 4096 bytes is not a size any listed density has. The read is refused with the no-format message
// before a single transfer, so the stats stay at zero.
TEST_F(OperationsSimMicrowireTest, ASizeNoPartHasIsRefused) {
    Use("93C66", 512, 16, 16);
    Chip.ChipInfo.Size = 4096;
    Chip.BufferSize = 4096;
    Buffer.Data.assign(4096, 0);
    Operations.Read();
    EXPECT_EQ(Window.Errors, std::vector<std::string>{Texts.sNoMicrowireFormat});
    EXPECT_EQ(Stats().transfers, 0u);
}

} // namespace
