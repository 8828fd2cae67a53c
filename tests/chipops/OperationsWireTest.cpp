// The operations' command sequences on the wire, recorded by the fake driver.
#include "../programmer/FakeDriverFixture.h"
#include "OperationHarness.h"
#include "TProgrammerLink.h"

namespace {

using Bytes = std::vector<uint8_t>;

class OperationsWireTest : public FakeDriverFixture, protected OperationRig {
protected:
    void SetUp() override {
        FakeDriverFixture::SetUp();
        Link.OpenProgrammer(FAKE_DRIVER_PATH);
        Driver->Calls.clear();
        AnswerStatus(0x00);
    }
    // Every status read answers Status; every other frame comes back unchanged.
    void AnswerStatus(uint8_t Status) {
        Driver->Responder = [Status](uint32_t length, uint8_t* buffer) {
            if (length == 3 && (buffer[0] == 0x05 || buffer[0] == 0xD7))
                buffer[1] = buffer[2] = Status;
        };
    }
    // The recorded frames with runs of identical status reads folded to one.
    std::vector<Bytes> FoldedFrames() const {
        std::vector<Bytes> folded;
        for (const auto& frame : Frames())
            if (folded.empty() || frame.size() != 3 || folded.back() != frame)
                folded.push_back(frame);
        return folded;
    }
    int Count(unsigned Ordinal) const {
        int n = 0;
        for (const auto& call : Driver->Calls)
            n += call.Ordinal == Ordinal;
        return n;
    }
};

TEST_F(OperationsWireTest, PageProgrammingIsOnePageFramePerChunk) {
    SelectForTest(SpiChip(512), Buffer);
    Options.IsWriteCompleteVerify = false;
    Operations.Program();

    Bytes page0(260, 0xFF), page1(260, 0xFF);
    page0[0] = page1[0] = 0x02;
    page0[1] = page0[2] = page0[3] = 0x00;
    page1[1] = 0x00, page1[2] = 0x01, page1[3] = 0x00;
    const std::vector<Bytes> expected{
        {0x05, 0, 0},                                     // the protection before the status write
        {0x06},       {0x01, 0x00}, {0x04}, {0x05, 0, 0}, // status write, wait, read back
        {0x06},       page0,        {0x04}, {0x05, 0, 0}, // page 0
        {0x06},       page1,        {0x04}, {0x05, 0, 0}, // page 1
    };
    EXPECT_EQ(FoldedFrames(), expected);
    EXPECT_TRUE(Window.Errors.empty());
    EXPECT_TRUE(Window.Infos.empty()) << "no read-back, no box";
    ASSERT_FALSE(Window.Statuses.empty());
    EXPECT_EQ(Window.Statuses.back().rfind("编程 - 速度: ", 0), 0u) << Window.Statuses.back();
}

TEST_F(OperationsWireTest, StatusWriteWithoutValueSendsWrsrAlone) {
    TChipInfo chip = SpiChip(256);
    chip.WP = 0x00FF;
    SelectForTest(chip, Buffer);
    Options.IsWriteCompleteVerify = false;
    Operations.Program();
    const auto frames = FoldedFrames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[2], (Bytes{0x01}));
}

TEST_F(OperationsWireTest, ByteProgrammingWhenAaiIsOff) {
    TChipInfo chip = SpiChip(256);
    chip.AAI = 2;
    chip.PP = 0xAD;
    SelectForTest(chip, Buffer);
    for (int i = 0; i < 256; ++i)
        Buffer.Data[i] = static_cast<uint8_t>(i);
    Options.IsWriteCompleteVerify = false;
    Options.UseAAI = false;
    Operations.Program();

    const auto frames = FoldedFrames();
    // Status read and write (5 frames), then 256 x (WREN, one-byte 0x02 frame), WRDI, status.
    ASSERT_EQ(frames.size(), 5u + 512u + 2u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(frames[5 + 2 * i], (Bytes{0x06}));
        EXPECT_EQ(frames[6 + 2 * i],
                  (Bytes{0x02, 0x00, 0x00, static_cast<uint8_t>(i), static_cast<uint8_t>(i)}));
    }
    EXPECT_EQ(frames[517], (Bytes{0x04}));
}

TEST_F(OperationsWireTest, AaiProgrammingWhenTheOptionIsOn) {
    TChipInfo chip = SpiChip(256);
    chip.AAI = 2;
    chip.PP = 0xAD;
    SelectForTest(chip, Buffer);
    Options.IsWriteCompleteVerify = false;
    Options.UseAAI = true;
    AnswerStatus(0x42); // in AAI mode and write-enabled, not busy
    Operations.Program();
    const auto frames = FoldedFrames();
    EXPECT_EQ(frames[5], (Bytes{0x06}));
    EXPECT_EQ(frames[6], (Bytes{0xAD, 0x00, 0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(frames[7], (Bytes{0x05, 0x00, 0x00}));
    EXPECT_EQ(frames[8], (Bytes{0x06}));
    EXPECT_EQ(frames[9], (Bytes{0xAD, 0xFF, 0xFF}));
    EXPECT_TRUE(Window.Errors.empty());
}

TEST_F(OperationsWireTest, ProgramTimeOutAtTheFirstChunk) {
    SelectForTest(SpiChip(1024), Buffer);
    AnswerStatus(0x01);
    Buffer.Modified = true;
    Operations.Program();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"写操作超时失败!"}));
    EXPECT_EQ(Window.Progress.back(), 0) << "the time-out came at the first chunk";
    EXPECT_EQ(Window.FailedMarks, 1);
    EXPECT_FALSE(Buffer.Modified);
    // The status read before and after the status write, its 3 frames and wait, then the first chunk.
    EXPECT_EQ(Count(DRIVER_ORDINAL_SPI_TRANSFER), 1 + 3 + 3000 + 1 + 3 + 3000)
        << "went on after the time-out";
}

TEST_F(OperationsWireTest, SpiEraseSendsChipEraseBetweenTwoWaits) {
    SelectForTest(SpiChip(4096), Buffer);
    Operations.Erase();
    const std::vector<Bytes> expected{{0x05, 0, 0}, {0x06}, {0x01, 0x00}, {0x04},      {0x05, 0, 0},
                                      {0x06},       {0xC7}, {0x04},       {0x05, 0, 0}};
    EXPECT_EQ(FoldedFrames(), expected);
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片擦除操作完毕, 请使用查空功能检查是否为空!"}));
    // The box comes before the controls are given back.
    ASSERT_GE(Window.Log.size(), 2u);
    EXPECT_EQ(Window.Log.back(), "enabled:1");
    EXPECT_EQ(Window.Log[Window.Log.size() - 2].rfind("info:", 0), 0u);
}

TEST_F(OperationsWireTest, EraseWaitsPast3000PollsAndTimesOutOnAStuckChip) {
    SelectForTest(SpiChip(1048576), Buffer);
    AnswerStatus(0x01);
    Window.Step = 7; // each clock reading moves 7 ms on
    Operations.Erase();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"擦除操作超时失败!"}));
    EXPECT_TRUE(Window.Infos.empty());
    EXPECT_GT(Count(DRIVER_ORDINAL_SPI_TRANSFER), 3000 + 3000) << "gave up at the old limit";
    EXPECT_GT(Window.Yields, 100) << "the window froze while waiting";
    EXPECT_EQ(Window.Enabled.back(), true);
}

TEST_F(OperationsWireTest, StopDuringTheEraseWaitEndsWithWriteDisableAfterAWholePoll) {
    SelectForTest(SpiChip(1048576), Buffer);
    AnswerStatus(0x01);
    Window.Step = 60; // messages run after every status poll
    Window.OnProcessMessages = [this] {
        if (Window.Yields == 3)
            Operations.RequestStop();
    };
    Operations.Erase();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"操作已停止于 0x00000000."}));
    const auto frames = FoldedFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], (Bytes{0x05, 0x01, 0x01})) << "the last poll was cut short";
    EXPECT_EQ(frames.back(), Bytes{0x04});
    EXPECT_EQ(Window.Enabled.back(), true);
}

TEST_F(OperationsWireTest, EepromEraseWritesWholeChunksOfFF) {
    const std::pair<int32_t, int> cases[] = {{256, 1}, {32768, 128}, {128, 1}};
    for (const auto& [size, calls] : cases) {
        Driver->Calls.clear();
        SelectForTest(EepromChip(size, 1), Buffer);
        Operations.Erase();
        EXPECT_EQ(Count(DRIVER_ORDINAL_WRITE_EEPROM), calls) << size;
        for (const auto& call : Driver->Calls) {
            if (call.Ordinal != DRIVER_ORDINAL_WRITE_EEPROM)
                continue;
            EXPECT_EQ(call.Arg1, 1u);
            EXPECT_EQ(call.Length, size < 256 ? 128u : 256u);
            EXPECT_TRUE(std::all_of(call.Sent.begin(), call.Sent.end(), [](uint8_t b) { return b == 0xFF; }));
        }
    }
}

TEST_F(OperationsWireTest, DetectOffersEveryFittingRowAndSelectsOnlyWhatIsPicked) {
    auto row = [](std::string Name, std::string Size, uint8_t Type) {
        TChipIdRow r;
        r.Manufacture = "Maker";
        r.ChipName = std::move(Name);
        r.ChipSize = std::move(Size);
        r.ManufactureID = 0x12;
        r.TypeID = Type;
        r.CapacityID = 0x56;
        r.DeviceID = 0x78;
        r.RDID = 0x9F;
        r.RMDI = 0x90;
        return r;
    };
    struct Case {
        const char* Name;
        std::vector<TChipIdRow> Rows;
        int Pick;
        std::vector<std::vector<std::string>> Offered;
        std::vector<std::string> Selected;
        std::string FirstLines;
    };
    const Case cases[] = {
        {"one row fits",
         {row("A", "1 Mbit", 0x30), row("B", "2 Mbit", 0x34)},
         -1,
         {},
         {"0/Maker/B"},
         "Manufacture: Maker\r\nMemory Name: B\r\nMemory Size: 2 Mbit\r\nJEDEC: 12 34 56"},
        {"two fit, the user picks the second",
         {row("B", "2 Mbit", 0x34), row("C", "2 Mbit", 0x34)},
         1,
         {{"B", "C"}},
         {"0/Maker/C"},
         "多个芯片符合, 请选择:\r\nMaker B\r\nMaker C\r\nManufacture: Maker"},
        {"two fit, nobody picks: nothing is selected",
         {row("B", "2 Mbit", 0x34), row("C", "2 Mbit", 0x34)},
         -1,
         {{"B", "C"}},
         {},
         "多个芯片符合, 请选择:\r\nMaker B\r\nMaker C\r\nJEDEC: 12 34 56"},
        {"no row",
         {row("A", "1 Mbit", 0x30)},
         -1,
         {},
         {},
         "该芯片不在数据库中.\r\nJEDEC: 12 34 56\r\nREMS: 12 78"},
    };
    SelectForTest(SpiChip(256), Buffer);
    Driver->Responder = [](uint32_t length, uint8_t* buffer) {
        if (buffer[0] == 0x9F && length >= 4)
            buffer[1] = 0x12, buffer[2] = 0x34, buffer[3] = 0x56;
        if (buffer[0] == 0x90 && length == 6)
            buffer[4] = 0x12, buffer[5] = 0x78;
    };
    for (const auto& c : cases) {
        Catalog = RecordingCatalog{};
        Catalog.IdRows = c.Rows;
        Catalog.Pick = c.Pick;
        Window.Infos.clear();
        Operations.Detect(true);
        EXPECT_EQ(Catalog.Offered, c.Offered) << c.Name;
        EXPECT_EQ(Catalog.Selected, c.Selected) << c.Name;
        EXPECT_EQ(Catalog.Info.rfind(c.FirstLines, 0), 0u) << c.Name << ": " << Catalog.Info;
        EXPECT_EQ(Window.Infos, std::vector<std::string>{Catalog.Info}) << "menu detection shows a box";
    }
    // From the button only the label changes; a chip answering zeros is no chip at all.
    Driver->Responder = nullptr;
    Catalog = RecordingCatalog{};
    Catalog.IdRows = {row("A", "1 Mbit", 0x30)};
    Window.Infos.clear();
    Operations.Detect(false);
    EXPECT_TRUE(Catalog.Selected.empty());
    EXPECT_TRUE(Window.Infos.empty());
    EXPECT_EQ(Catalog.Info.rfind("芯片没有应答", 0), 0u) << Catalog.Info;
}

TEST_F(OperationsWireTest, NoProgrammerRefusesEveryOperation) {
    Link.DeviceNotifyCallback(DRIVER_EVENT_REMOVED);
    SelectForTest(SpiChip(4096), Buffer);
    Driver->Calls.clear();
    const std::vector<std::function<void()>> operations{
        [&] { Operations.BlankCheck(); }, [&] { Operations.Read(); },  [&] { Operations.Verify(); },
        [&] { Operations.Program(); },    [&] { Operations.Erase(); }, [&] { Operations.Detect(true); },
        [&] { Operations.Auto(); },
    };
    for (const auto& run : operations) {
        Window = RecordingWindow{};
        run();
        EXPECT_EQ(Window.Errors, (std::vector<std::string>{"未发现有编程器连接到电脑!"}));
        EXPECT_TRUE(Window.Enabled.empty());
        EXPECT_EQ(Operations.SequenceState(), ssIdle);
    }
    EXPECT_TRUE(Driver->Calls.empty());
}

} // namespace
