// Chips above 16 MiB end to end against the emulated programmer: every operation over the whole chip in
// each address method, the image checked, and the chip back in 3-byte mode after each, also after a
// failure in the middle.
#include "SimOperationFixture.h"

namespace {

constexpr int32_t MiB = 1 << 20;

class OperationsSimFourByteTest : public SimOperationFixture {
protected:
    // Runs one operation and checks that it ended without an error and left the chip in 3-byte mode.
    void RunClean(const char* Name, const std::function<void()>& Operation, const std::string& Case) {
        Window = RecordingWindow{};
        Operation();
        EXPECT_TRUE(Window.Errors.empty()) << Case << " " << Name << ": " << Window.Errors.front();
        EXPECT_EQ(ch341sim_flash_four_byte_mode(), 0) << Case << " " << Name << " left 4-byte mode on";
    }
};

struct TMethodCase {
    const char* Name;
    const char* Addr4; // what the emulated part has
    TChipInfo Chip;    // what the chip row says
};

TEST_F(OperationsSimFourByteTest, Handles32MiBInEveryAddressMethod) {
    const TMethodCase cases[] = {
        {"EN4B row, EN4B part", "en4b", SwitchedChip(32 * MiB)},
        {"EN4B row, part with both", "both", SwitchedChip(32 * MiB)},
        {"4-byte command row, command part", "opcodes", CommandChip(32 * MiB)},
        {"4-byte command row, part with both", "both", CommandChip(32 * MiB)},
    };
    for (const auto& c : cases) {
        Configure(std::string("[spi]\nsize = 33554432\njedec = EF4019\nrems = EF18\naddr4 = ") + c.Addr4 +
                  "\n");
        SelectForTest(c.Chip, Buffer);
        const auto image = RandomBytes(32 * MiB, 11);
        ch341sim_flash_write(0, 32 * MiB, image.data());

        for (const bool fast : {false, true}) {
            Options.UseFastRead = fast;
            Buffer.Data.assign(32 * MiB, 0x00);
            RunClean(
                "read", [&] { Operations.Read(); }, c.Name);
            EXPECT_TRUE(Buffer.Data == image) << c.Name << (fast ? ", fast read" : "");
        }
        RunClean(
            "verify", [&] { Operations.Verify(); }, c.Name);
        RunClean(
            "erase", [&] { Operations.Erase(); }, c.Name);
        RunClean(
            "blank check", [&] { Operations.BlankCheck(); }, c.Name);
        const auto flash = Flash();
        EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; })) << c.Name;

        Buffer.Data = RandomBytes(32 * MiB, 12);
        Options.IsWriteCompleteVerify = true;
        RunClean(
            "program", [&] { Operations.Program(); }, c.Name);
        EXPECT_TRUE(Flash() == Buffer.Data) << c.Name << ": the image above 16 MiB wrapped or went astray";
    }
}

TEST_F(OperationsSimFourByteTest, Programs256MiBToItsLastByte) {
    const TMethodCase cases[] = {
        {"EN4B", "en4b", SwitchedChip(256 * MiB)},
        {"4-byte commands", "opcodes", CommandChip(256 * MiB)},
    };
    for (const auto& c : cases) {
        Configure(std::string("[spi]\nsize = 268435456\njedec = EF4022\nrems = EF21\naddr4 = ") + c.Addr4 +
                  "\n");
        SelectForTest(c.Chip, Buffer);
        Buffer.Data = RandomBytes(256 * MiB, 21);
        Options.IsWriteCompleteVerify = true;
        RunClean(
            "program and verify", [&] { Operations.Program(); }, c.Name);
        uint8_t last = 0;
        ch341sim_flash_read(256 * MiB - 1, 1, &last);
        EXPECT_EQ(last, Buffer.Data.back()) << c.Name;
        EXPECT_TRUE(Flash() == Buffer.Data) << c.Name;

        const auto image = Buffer.Data;
        Buffer.Data.assign(256 * MiB, 0x00);
        RunClean(
            "read", [&] { Operations.Read(); }, c.Name);
        EXPECT_TRUE(Buffer.Data == image) << c.Name;
        RunClean(
            "erase", [&] { Operations.Erase(); }, c.Name);
        RunClean(
            "blank check", [&] { Operations.BlankCheck(); }, c.Name);
    }
}

TEST_F(OperationsSimFourByteTest, AFailureInTheMiddleStillLeaves3ByteMode) {
    // A bit above 16 MiB that never programs to 0: the read-back finds it and the program fails there.
    Configure("[spi]\nsize = 33554432\njedec = EF4019\nrems = EF18\naddr4 = en4b\n"
              "[faults]\nstuck_bits = 0x1800000:0x01\n");
    SelectForTest(SwitchedChip(32 * MiB), Buffer);
    Buffer.Data.assign(32 * MiB, 0x00);
    Options.IsWriteCompleteVerify = true;
    Operations.Program();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"芯片内容与缓冲区内容不一致."}));
    EXPECT_EQ(ch341sim_flash_four_byte_mode(), 0);

    // The programmer pulled out in the middle of a read: the chip loses power and with it 4-byte mode;
    // the next operation still sends the EX4B it owes and then works.
    Configure("[spi]\nsize = 33554432\njedec = EF4019\nrems = EF18\naddr4 = en4b\n"
              "[faults]\nunplug_after_transfers = 3000\n");
    Window = RecordingWindow{};
    Operations.Read();
    EXPECT_FALSE(Window.Errors.empty());
    EXPECT_EQ(ch341sim_flash_four_byte_mode(), 0);
    ASSERT_NE(ch341sim_plug(), 0);
    ch341sim_flush_events();
    Link.DeliverPendingNotifications();
    Link.CloseProgrammer();
    Link.OpenProgrammer(CH341SIM_PATH);
    RunClean(
        "verify after the re-plug", [&] { Operations.BlankCheck(); }, "re-plug");
}

TEST_F(OperationsSimFourByteTest, APartWithoutTheRowsMethodFailsInsteadOfWrapping) {
    // The row says EN4B, the part knows only the 4-byte commands: EN4B does nothing, and the reads in
    // 3-byte mode see the lowest 16 MiB twice. Verifying against the true image must fail.
    Configure("[spi]\nsize = 33554432\njedec = EF4019\nrems = EF18\naddr4 = opcodes\n");
    SelectForTest(SwitchedChip(32 * MiB), Buffer);
    Buffer.Data = RandomBytes(32 * MiB, 31);
    ch341sim_flash_write(0, 32 * MiB, Buffer.Data.data());
    Operations.Verify();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"芯片内容与缓冲区内容不一致."}));
}

} // namespace
