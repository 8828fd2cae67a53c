// The operations end to end against the emulated programmer, loaded like any driver library.
#include "SimOperationFixture.h"

#include <cstdio>
#include <cstring>

namespace {

// Uses the shared fixture unchanged: an emulated programmer, a recording window, options, a buffer
// and the operations.
class OperationsSimTest : public SimOperationFixture {};

// 1048576 bytes is 266 chunks of 3932 bytes (1045912) plus a last chunk of 2664. Each chunk
// carries a 4-byte header: the read opcode and three address bytes. Fast read adds a dummy byte,
// making it 5.
TEST_F(OperationsSimTest, ReadsA1MiBFlashInWholeChunksAndOneShortOne) {
    Configure("[spi]\nsize = 1048576\n");
    const auto content = RandomBytes(1048576, 1);
    ch341sim_flash_write(0, 1048576, content.data());
    SelectForTest(SpiChip(1048576), Buffer);

    for (bool fast : {false, true}) {
        Options.UseFastRead = fast;
        // Stats are reset on each pass, so every read is counted on its own.
        ch341sim_reset_stats();
        Buffer.Data.assign(1048576, 0xFF);
        // Marked modified beforehand so the test can see that a complete read clears the flag.
        Buffer.Modified = true;
        Operations.Read();
        const auto stats = Stats();
        // 267 chunks, then the JEDEC ID a later smart write compares.
        EXPECT_EQ(stats.transfers, 268u);
        const uint64_t header = fast ? 5 : 4;
        // Counts the 267 read transfers with their headers, then the 4 bytes of the JEDEC ID
        // transfer.
        EXPECT_EQ(stats.bytes, 266 * (3932 + header) + 2664 + header + 4);
        EXPECT_TRUE(Buffer.Data == content);
        EXPECT_FALSE(Buffer.Modified);
        EXPECT_TRUE(Window.Errors.empty());
        EXPECT_TRUE(Window.Infos.empty()) << "read shows no box";
        // rfind from position 0 returns 0 only when the status begins with the read speed label.
        EXPECT_EQ(Window.Statuses.back().rfind("读取 - 速度: ", 0), 0u);
        EXPECT_EQ(Window.Progress.back(), 100);
    }
}

TEST_F(OperationsSimTest, ReadsSmallEeproms) {
    // Pairs of EEPROM size in bytes and emulated model number. Each part is small enough for the
    // read to take one transfer.
    const std::pair<int32_t, int> cases[] = {{128, 0}, {256, 1}};
    for (const auto& [size, model] : cases) {
        Configure("[eeprom]\nmodel = " + std::to_string(model) + "\n");
        const auto content = RandomBytes(size, 2);
        ch341sim_eeprom_write(0, size, content.data());
        SelectForTest(EepromChip(size, model), Buffer);
        ch341sim_reset_stats();
        Operations.Read();
        EXPECT_EQ(Stats().transfers, 1u) << size;
        EXPECT_TRUE(Buffer.Data == content) << size;
    }
}

// The selected chip has size 0. Blank check and verify report success without touching the chip,
// and the read shows no box, so exactly two infos appear and there are no transfers.
TEST_F(OperationsSimTest, AnEmptyBufferMovesNothing) {
    Configure("");
    SelectForTest(SpiChip(0), Buffer);
    Operations.BlankCheck();
    Operations.Verify();
    Operations.Read();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片是空白的!", "芯片与缓冲区内容一致!"}));
    EXPECT_EQ(Stats().transfers, 0u);
    EXPECT_TRUE(Window.Errors.empty());
}

TEST_F(OperationsSimTest, VerifyFindsOneChangedByte) {
    Configure("[spi]\nsize = 65536\n");
    ch341sim_flash_write(0, 65536, RandomBytes(65536, 3).data());
    SelectForTest(SpiChip(65536), Buffer);
    Operations.Read();
    Operations.Verify();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
    // Flips bit 0 of one byte in the middle, so the second verify must report exactly one mismatch
    // error.
    Buffer.Data[40000] ^= 0x01;
    Operations.Verify();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"芯片内容与缓冲区内容不一致."}));
}

TEST_F(OperationsSimTest, ProgramsInEveryModeAndReadsBack) {
    struct Case {
        const char* Name;
        const char* Ini;
        uint16_t Aai, Pp;
        bool UseAai;
    };
    // Page program uses opcode 0x02, and the AAI cases use 0xAD (word) or 0xAF (byte) on parts
    // configured for them. "byte by byte" has an AAI-capable part with UseAAI off. The protected
    // chip starts with status 0x1C, which sets status bits 2 to 4, the BP=7 in the expected text.
    const Case cases[] = {
        {"page", "[spi]\nsize = 65536\n", 0, 0x02, false},
        {"aai word", "[spi]\nsize = 65536\naai = 2\njedec = BF2541\nrems = BF41\n", 2, 0xAD, true},
        {"aai byte", "[spi]\nsize = 65536\naai = 1\njedec = BF258E\nrems = BF8E\n", 1, 0xAF, true},
        {"byte by byte", "[spi]\nsize = 65536\naai = 2\njedec = BF2541\nrems = BF41\n", 2, 0xAD, false},
        {"protected chip", "[spi]\nsize = 65536\nstatus = 0x1C\n", 0, 0x02, false},
    };
    for (const auto& c : cases) {
        Configure(c.Ini);
        TChipInfo chip = SpiChip(65536);
        chip.AAI = c.Aai;
        chip.PP = c.Pp;
        SelectForTest(chip, Buffer);
        Buffer.Data = RandomBytes(65536, 4);
        Options.UseAAI = c.UseAai;
        // A fresh window per case, so the infos compared below are only this case's.
        Window = RecordingWindow{};
        Operations.Program();
        EXPECT_TRUE(Window.Errors.empty())
            << c.Name << ": " << (Window.Errors.empty() ? "" : Window.Errors[0]);
        // The protected chip's box also says what protection the status write removed.
        const std::string removed = std::string(c.Name) == "protected chip"
                                        ? "\n写保护 BP=7 已解除 (原受保护区域: 0x000000-0x00FFFF (整个芯片))."
                                        : "";
        EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片与缓冲区内容一致!" + removed})) << c.Name;
        EXPECT_TRUE(Flash() == Buffer.Data) << c.Name;
        EXPECT_EQ(Window.Statuses.back().rfind("编程|校验 - 速度: ", 0), 0u) << c.Name;
        EXPECT_FALSE(Buffer.Modified);
    }
}

// The part reports busy for ever. Programming fails with the write time-out, the bar stays below
// 100, the run is marked failed once and the status reads as failed.
TEST_F(OperationsSimTest, AStuckChipTimesOut) {
    Configure("[spi]\nsize = 65536\n[faults]\nstuck_busy = 1\n");
    SelectForTest(SpiChip(65536), Buffer);
    Buffer.Data = RandomBytes(65536, 5);
    Operations.Program();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"写操作超时失败!"}));
    EXPECT_LT(Window.Progress.back(), 100) << "a failed run must not show a full bar";
    EXPECT_EQ(Window.FailedMarks, 1);
    EXPECT_EQ(Window.Statuses.back(), "编程 - 失败");
    EXPECT_FALSE(Buffer.Modified);

    Window = RecordingWindow{};
    Window.Step = 10;
    Operations.Erase();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"擦除操作超时失败!"}));
}

// A 20-second chip erase needs more than 3000 status polls. Only 4096 bytes were written, but the
// whole 8 MiB must read back as 0xFF.
TEST_F(OperationsSimTest, EraseWaitsForTheWholeChipErase) {
    Configure("[spi]\nsize = 8388608\nchip_erase_ms = 20000\n");
    ch341sim_flash_write(0, 4096, RandomBytes(4096, 6).data());
    SelectForTest(SpiChip(8388608), Buffer);
    Operations.Erase();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{"芯片擦除操作完毕, 请使用查空功能检查是否为空!"}));
    EXPECT_GT(Stats().status_polls, 3000u) << "the erase takes longer than the old limit of polls";
    const auto content = Flash();
    EXPECT_TRUE(std::all_of(content.begin(), content.end(), [](uint8_t b) { return b == 0xFF; }));
}

// The number after `Label` in a status text, such as the speed after "速度: ".
uint64_t NumberAfter(const std::string& Text, const std::string& Label) {
    // Gives 0 when the label is absent. Otherwise stoull stops at the first non-digit after the
    // number, so a speed followed by its unit still parses.
    const auto at = Text.find(Label);
    return at == std::string::npos ? 0 : std::stoull(Text.substr(at + Label.size()));
}

// The elapsed time "hh:mm:ss:zzz" at the end of a status text, in milliseconds.
uint64_t ElapsedMs(const std::string& Text) {
    // The last occurrence is used, since the time ends the status text.
    const auto at = Text.rfind("用时: ");
    if (at == std::string::npos)
        return 0;
    unsigned h = 0, m = 0, s = 0, ms = 0;
    // Parses three colons and a dot. "00:00:33.120" gives ((0*60+0)*60+33)*1000+120 = 33120. Fewer
    // than four fields give 0.
    if (std::sscanf(Text.c_str() + at + std::strlen("用时: "), "%u:%u:%u.%u", &h, &m, &s, &ms) != 4)
        return 0;
    return ((uint64_t{h} * 60 + m) * 60 + s) * 1000 + ms;
}

// 4194304 bytes in about 33 s gives roughly 127100 bytes per second, inside the 120000 to 134000
// window. The time may be off by 1650 ms, which is 5% of 33000.
TEST_F(OperationsSimTest, SpeedAndTimeAreMeasuredOnTheProgrammersClock) {
    // The host's clock stands still here; the emulated programmer's runs at the pace of a real CH341A.
    Configure("[spi]\nsize = 4194304\njedec = EF4016\n");
    // The library must export its clock; otherwise the operations could only use the host's clock,
    // which does not move here.
    ASSERT_NE(Link.Library().CurrentTimeUs(), nullptr);
    SelectForTest(SpiChip(4194304), Buffer);
    Operations.Read();
    const std::string& read = Window.Statuses.back();
    EXPECT_GT(NumberAfter(read, "速度: "), 120000u) << read;
    EXPECT_LT(NumberAfter(read, "速度: "), 134000u) << read;
    EXPECT_NEAR(static_cast<double>(ElapsedMs(read)), 33000.0, 1650.0) << read;

    // A 10000 ms chip erase must show at least 10000 ms elapsed, measured on the programmer's
    // clock.
    Configure("[spi]\nsize = 4194304\nchip_erase_ms = 10000\n");
    Operations.Erase();
    EXPECT_GE(ElapsedMs(Window.Statuses.back()), 10000u) << Window.Statuses.back();
}

// The buffer and the chip start with different random content. With default options the sequence
// must leave the chip equal to the buffer, show only its own speed status, end idle with controls
// enabled, and not be marked failed.
TEST_F(OperationsSimTest, TheSequenceErasesChecksProgramsAndVerifies) {
    Configure("[spi]\nsize = 1048576\n");
    ch341sim_flash_write(0, 1048576, RandomBytes(1048576, 7).data());
    SelectForTest(SpiChip(1048576), Buffer);
    Buffer.Data = RandomBytes(1048576, 8);
    Operations.Auto();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    EXPECT_TRUE(Window.Infos.empty()) << "steps inside the sequence show no success box";
    EXPECT_TRUE(Flash() == Buffer.Data);
    EXPECT_EQ(Window.Statuses.back().rfind("自动 - 速度: ", 0), 0u);
    EXPECT_EQ(Window.Enabled.back(), true);
    EXPECT_EQ(Operations.SequenceState(), ssIdle);
    EXPECT_FALSE(Operations.LastFailed());
}

// Three random bytes at the start make the chip non-blank. Erase is switched off, so the sequence
// begins with the blank check. A single transfer in total shows that nothing ran after the blank
// check failed.
TEST_F(OperationsSimTest, AFailedBlankCheckStopsTheSequence) {
    Configure("[spi]\nsize = 65536\n");
    ch341sim_flash_write(0, 3, RandomBytes(3, 9).data());
    SelectForTest(SpiChip(65536), Buffer);
    Options.IsClean = false;
    ch341sim_reset_stats();
    Operations.Auto();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"该芯片不为空."}));
    EXPECT_EQ(Stats().transfers, 1u) << "program or verify ran after the failed blank check";
    EXPECT_EQ(Operations.SequenceState(), ssIdle);
    EXPECT_TRUE(Operations.LastFailed());
}

TEST_F(OperationsSimTest, ASequenceWithNoStepsOnlyShowsItsSpeed) {
    Configure("");
    SelectForTest(SpiChip(4096), Buffer);
    // With all four steps off the sequence moves no bytes. Its status shows speed 0, the full size
    // and a zero time.
    Options.IsClean = Options.IsChkBlank = Options.IsProgramming = Options.IsVerify = false;
    Operations.Auto();
    EXPECT_EQ(Stats().transfers, 0u);
    EXPECT_EQ(Window.Statuses.back(), "自动 - 速度: 0 字节/秒, 大小: 4096 字节, 用时: 00:00:00.000");
    EXPECT_TRUE(Window.Errors.empty());
}

// The first read loses the programmer after 100 transfers. The error names the missing programmer
// and the address where reading stopped, and the buffer stays modified because its partial data is
// not taken as the chip's.
TEST_F(OperationsSimTest, PullingTheProgrammerOutFailsTheOperation) {
    // Read: the data that never arrived must not be taken as the chip's.
    Configure("[spi]\nsize = 1048576\n[faults]\nunplug_after_transfers = 100\n");
    SelectForTest(SpiChip(1048576), Buffer);
    Buffer.Modified = true;
    Operations.Read();
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].rfind("未发现有编程器连接到电脑!\n读取停止于 0x", 0), 0u) << Window.Errors[0];
    EXPECT_TRUE(Buffer.Modified);
    EXPECT_TRUE(Window.Infos.empty());
    EXPECT_EQ(Window.Enabled.back(), true);
    EXPECT_FALSE(Link.Connected());

    // The sequence: an error, Aborted, later steps skipped, controls given back.
    Configure("[spi]\nsize = 1048576\n[faults]\nunplug_after_transfers = 50\n");
    Window = RecordingWindow{};
    // Flushing the emulator's events and delivering them while the sequence runs lets the removal
    // arrive during it.
    Window.OnProcessMessages = [this] {
        ch341sim_flush_events();
        Link.DeliverPendingNotifications();
    };
    // Erase is off, so the sequence starts by reading for the blank check and is cut after 50
    // transfers.
    Options.IsClean = false;
    Operations.Auto();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"未发现有编程器连接到电脑!"}));
    EXPECT_TRUE(Operations.LastFailed());
    EXPECT_EQ(Operations.SequenceState(), ssIdle);
    EXPECT_EQ(Window.Enabled.back(), true);
}

// The window has no message hook, so the removal notification cannot arrive during the operation.
// The failure must still name the missing programmer, using the driver's device list.
TEST_F(OperationsSimTest, APullOutIsNamedBeforeItsNotificationArrives) {
    // The programmer goes mid-transfer and its removal is still on its way when the operation looks at
    // the failure: the driver's device list already says it is gone.
    for (const char* operation : {"read", "program"}) {
        SCOPED_TRACE(operation);
        Configure("[spi]\nsize = 1048576\n[faults]\nunplug_during_transfer = 40\n");
        Window = RecordingWindow{}; // a loop that lets no notification in
        SelectForTest(SpiChip(1048576), Buffer);
        Buffer.Data = RandomBytes(1048576, 51);
        Buffer.Modified = true;
        // Runs the read or the program according to the loop's label.
        std::string(operation) == "read" ? Operations.Read() : Operations.Program();
        ExpectFailure(operation, "未发现有编程器连接到电脑!", true);
        // The notification that comes after changes nothing.
        DeliverNotifications();
        EXPECT_FALSE(Link.Connected());
    }
}

} // namespace
