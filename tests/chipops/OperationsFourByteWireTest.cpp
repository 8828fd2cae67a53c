// Chips above 16 MiB on the wire: four address bytes, the 4-byte commands or the EN4B/EX4B frame around
// every operation, and the chip back in 3-byte mode at the end, also after a failure.
#include "../programmer/FakeDriverFixture.h"
#include "OperationHarness.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t MiB = 1 << 20;
const Bytes Enter4{0xB7}, Exit4{0xE9}, Wren{0x06}, Wrdi{0x04};

uint32_t AddressOf(const Bytes& Frame) {
    return uint32_t{Frame[1]} << 24 | uint32_t{Frame[2]} << 16 | uint32_t{Frame[3]} << 8 | Frame[4];
}

// The byte the emulated chip holds at Address.
uint8_t Pattern(uint32_t Address) {
    return static_cast<uint8_t>(Address ^ (Address >> 8) ^ (Address >> 24) * 37);
}

class OperationsFourByteWireTest : public FakeDriverFixture, protected OperationRig {
protected:
    void SetUp() override {
        FakeDriverFixture::SetUp();
        Link.OpenProgrammer(FAKE_DRIVER_PATH);
        Driver->Calls.clear();
        // The recorder keeps every frame; whole-chip runs keep only the frames the test looks at.
        Window.OnProcessMessages = [this] { Keep(); };
        Driver->Responder = [this](uint32_t length, uint8_t* buffer) { Answer(length, buffer); };
    }

    // Read frames (opcode, 4 address bytes, DummyBytes, data) answer with Pattern; status reads 0.
    void Answer(uint32_t Length, uint8_t* Buffer) {
        if (Length == 3 && Buffer[0] == 0x05) {
            Buffer[1] = Buffer[2] = 0x00;
            return;
        }
        if (Length < 6 || (Buffer[0] != ReadOpcode && Buffer[0] != FastOpcode))
            return;
        const uint32_t header = Buffer[0] == FastOpcode ? 6 : 5;
        const uint32_t address =
            uint32_t{Buffer[1]} << 24 | uint32_t{Buffer[2]} << 16 | uint32_t{Buffer[3]} << 8 | Buffer[4];
        for (uint32_t i = header; i < Length; ++i)
            Buffer[i] = Pattern(address + i - header);
        if (address + Length - header > FailAfter)
            Driver->TransferResult = 0;
    }

    // Moves the recorded frames out of the recorder, all but the long data frames.
    void Keep() {
        for (const auto& call : Driver->Calls)
            if (call.Ordinal == DRIVER_ORDINAL_SPI_TRANSFER) {
                Kept.push_back(call.Sent.size() <= 6 ? call.Sent
                                                     : Bytes(call.Sent.begin(), call.Sent.begin() + 6));
                Lengths.push_back(call.Length);
            }
        Driver->Calls.clear();
    }

    std::vector<Bytes> AllFrames() {
        Keep();
        return Kept;
    }

    // The frames of one opcode whose length is more than 5 bytes: the addressed data frames.
    std::vector<std::pair<uint32_t, uint32_t>> DataFrames(uint8_t Opcode, uint32_t Header) {
        const auto frames = AllFrames();
        std::vector<std::pair<uint32_t, uint32_t>> found; // address, data length
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i][0] == Opcode && Lengths[i] > Header)
                found.emplace_back(AddressOf(frames[i]), Lengths[i] - Header);
        return found;
    }

    // Checks that the data frames cover [0, Size) in order.
    static void ExpectCoverage(const std::vector<std::pair<uint32_t, uint32_t>>& Found, uint32_t Size,
                               const std::string& Name) {
        uint32_t next = 0;
        bool crossed = false;
        for (const auto& [address, length] : Found) {
            ASSERT_EQ(address, next) << Name;
            crossed |= address < 0x01000000 && address + length > 0x01000000;
            crossed |= address == 0x01000000;
            next = address + length;
        }
        EXPECT_EQ(next, Size) << Name;
        EXPECT_TRUE(crossed) << Name << ": no frame at the 16 MiB boundary";
    }

    uint8_t ReadOpcode = 0x13;
    uint8_t FastOpcode = 0x0C;
    uint32_t FailAfter = UINT32_MAX;
    std::vector<Bytes> Kept;
    std::vector<uint32_t> Lengths;
};

TEST_F(OperationsFourByteWireTest, ReadsUseFourAddressBytesAndTheChipsMethod) {
    struct Case {
        const char* Name;
        TChipInfo Chip;
        bool Fast;
        uint8_t Opcode;
        uint32_t Header;
        bool Switches;
    };
    const Case cases[] = {
        {"EN4B, read", SwitchedChip(32 * MiB), false, 0x03, 5, true},
        {"EN4B, fast read", SwitchedChip(32 * MiB), true, 0x0B, 6, true},
        {"4-byte commands, read", CommandChip(32 * MiB), false, 0x13, 5, false},
        {"4-byte commands, fast read", CommandChip(32 * MiB), true, 0x0C, 6, false},
    };
    for (const auto& c : cases) {
        SelectForTest(c.Chip, Buffer);
        Kept.clear();
        Lengths.clear();
        Options.UseFastRead = c.Fast;
        ReadOpcode = c.Fast ? 0 : c.Opcode;
        FastOpcode = c.Fast ? c.Opcode : 0;
        Operations.Read();
        EXPECT_TRUE(Window.Errors.empty()) << c.Name;

        const auto frames = AllFrames();
        ASSERT_GE(frames.size(), 6u) << c.Name;
        if (c.Switches) {
            EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + 3),
                      (std::vector<Bytes>{Wren, Enter4, Wrdi}))
                << c.Name;
            EXPECT_EQ(std::vector<Bytes>(frames.end() - 3, frames.end()),
                      (std::vector<Bytes>{Wren, Exit4, Wrdi}))
                << c.Name;
        } else {
            for (const auto& frame : frames)
                EXPECT_TRUE(frame != Enter4 && frame != Exit4) << c.Name;
        }
        const auto found = DataFrames(c.Opcode, c.Header);
        ExpectCoverage(found, 32 * MiB, c.Name);
        EXPECT_EQ(found.front().second, 3931u) << c.Name << ": the fast-read frame must fit one transfer";
        EXPECT_EQ(Buffer.Data[0x00FFFFFF], Pattern(0x00FFFFFF)) << c.Name;
        EXPECT_EQ(Buffer.Data[0x01000000], Pattern(0x01000000)) << c.Name << ": wrapped at 16 MiB";
        EXPECT_EQ(Buffer.Data[32 * MiB - 1], Pattern(32 * MiB - 1)) << c.Name;
    }
}

TEST_F(OperationsFourByteWireTest, ReadsTheLastByteOfA256MiBChip) {
    SelectForTest(CommandChip(256 * MiB), Buffer);
    Operations.Read();
    EXPECT_TRUE(Window.Errors.empty());
    const auto found = DataFrames(0x13, 5);
    ExpectCoverage(found, 256 * MiB, "256 MiB");
    EXPECT_EQ(found.back().first + found.back().second - 1, 0x0FFFFFFFu);
    for (const uint32_t address : {0x00FFFFFFu, 0x01000000u, 0x0FFFFFFEu, 0x0FFFFFFFu})
        EXPECT_EQ(Buffer.Data[address], Pattern(address)) << std::hex << address;
    EXPECT_FALSE(Buffer.Modified);
    EXPECT_EQ(Window.Progress.back(), 100);
    ASSERT_FALSE(Window.Statuses.empty());
    EXPECT_NE(Window.Statuses.back().find("大小: 268435456 字节"), std::string::npos)
        << Window.Statuses.back();
}

TEST_F(OperationsFourByteWireTest, ProgramsPagesWithFourAddressBytesInsideTheModeFrame) {
    struct Case {
        const char* Name;
        TChipInfo Chip;
        uint8_t Opcode;
        bool Switches;
    };
    const Case cases[] = {
        {"EN4B", SwitchedChip(32 * MiB), 0x02, true},
        {"4-byte commands", CommandChip(32 * MiB), 0x12, false},
    };
    for (const auto& c : cases) {
        SelectForTest(c.Chip, Buffer);
        Kept.clear();
        Lengths.clear();
        Options.IsWriteCompleteVerify = false;
        Operations.Program();
        EXPECT_TRUE(Window.Errors.empty()) << c.Name;
        const auto pages = DataFrames(c.Opcode, 5);
        ASSERT_EQ(pages.size(), 32u * MiB / 256) << c.Name;
        ExpectCoverage(pages, 32 * MiB, c.Name);
        const auto frames = AllFrames();
        if (c.Switches) {
            // The mode goes on before the status write and off after the last page has finished.
            EXPECT_EQ(frames[1], Enter4) << c.Name;
            EXPECT_EQ(frames[frames.size() - 2], Exit4) << c.Name;
            EXPECT_EQ(frames[frames.size() - 4], (Bytes{0x05, 0x00, 0x00})) << c.Name;
        }
    }
}

TEST_F(OperationsFourByteWireTest, EveryOperationLeavesASwitchedChipIn3ByteMode) {
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"blank check", [&] { Operations.BlankCheck(); }},
        {"verify", [&] { Operations.Verify(); }},
        {"program and verify",
         [&] {
             Options.IsWriteCompleteVerify = true;
             Operations.Program();
         }},
        {"auto", [&] { Operations.Auto(); }},
    };
    for (const auto& [name, run] : operations) {
        SelectForTest(SwitchedChip(32 * MiB), Buffer);
        Kept.clear();
        Lengths.clear();
        ReadOpcode = 0x03;
        run();
        const auto frames = AllFrames();
        int depth = 0;
        for (const auto& frame : frames) {
            depth += frame == Enter4;
            depth -= frame == Exit4;
            ASSERT_TRUE(depth == 0 || depth == 1) << name;
            if (frame.size() > 1 && frame[0] != 0x05 && frame[0] != 0x01) {
                EXPECT_EQ(depth, 1) << name << ": an addressed frame outside 4-byte mode";
            }
        }
        EXPECT_EQ(depth, 0) << name;
        EXPECT_EQ(frames.back(), Wrdi) << name;
    }
}

TEST_F(OperationsFourByteWireTest, AFailureStillLeaves4ByteModeAndABrokenLinkOwesItToTheNextOperation) {
    SelectForTest(SwitchedChip(32 * MiB), Buffer);
    ReadOpcode = 0x03;
    FailAfter = 20 * MiB; // transfers fail from above 20 MiB on
    Operations.Read();
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].rfind("与编程器通讯失败!\n", 0), 0u) << Window.Errors[0];
    auto frames = AllFrames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(std::vector<Bytes>(frames.end() - 3, frames.end()), (std::vector<Bytes>{Wren, Exit4, Wrdi}))
        << "EX4B was not even tried";

    // The link comes back (the programmer plugged in again, the board still powering the chip): the
    // next operation, whatever chip is selected now, first leaves 4-byte mode.
    Driver->TransferResult = 1;
    FailAfter = UINT32_MAX;
    // An EEPROM in between neither gets the SPI frame nor fails for it.
    SelectForTest(EepromChip(256, 1), Buffer);
    Kept.clear();
    Lengths.clear();
    Window = RecordingWindow{};
    Operations.Read();
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(AllFrames().empty());
    SelectForTest(SpiChip(4096), Buffer);
    Kept.clear();
    Lengths.clear();
    Operations.Detect(false);
    frames = AllFrames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + 3),
              (std::vector<Bytes>{Wren, Exit4, Wrdi}));
    EXPECT_EQ(frames[3][0], 0x9F);

    // Owed once only.
    Kept.clear();
    Lengths.clear();
    Operations.Detect(false);
    EXPECT_EQ(AllFrames().front()[0], 0x9F);
}

TEST_F(OperationsFourByteWireTest, AStopAbove16MiBStillLeaves4ByteMode) {
    SelectForTest(SwitchedChip(32 * MiB), Buffer);
    ReadOpcode = 0x03;
    Window.OnProcessMessages = [this] {
        Keep();
        if (Operations.SequenceState() == ssIdle && !Kept.empty() && Lengths.size() > 5000)
            Operations.RequestStop();
    };
    Operations.Read();
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].rfind("操作已停止于 0x01", 0), 0u) << Window.Errors[0];
    const auto frames = AllFrames();
    EXPECT_EQ(std::vector<Bytes>(frames.end() - 3, frames.end()), (std::vector<Bytes>{Wren, Exit4, Wrdi}));
}

TEST_F(OperationsFourByteWireTest, ALargeChipWithoutAWayAbove16MiBIsRefused) {
    const TChipInfo chips[] = {SpiChip(32 * MiB), [] {
                                   TChipInfo chip = SwitchedChip(32 * MiB);
                                   chip.EN4B = 0;
                                   return chip;
                               }()};
    for (const auto& chip : chips) {
        SelectForTest(chip, Buffer);
        Driver->Calls.clear();
        Window = RecordingWindow{};
        Operations.Program();
        Operations.Read();
        Operations.Erase();
        EXPECT_EQ(Window.Errors, std::vector<std::string>(3, Texts.sNoFourByteMode));
        EXPECT_TRUE(Driver->Calls.empty()) << "something was sent";
    }
}

} // namespace
