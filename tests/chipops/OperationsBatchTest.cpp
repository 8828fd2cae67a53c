// Page programming through the emulated programmer's batch entry point (ordinal 101): the image ends up
// equal to the buffer in few exchanges, and every fault ends as it does frame by frame.
#include "SimOperationFixture.h"
#include "SpiCommands.h"

namespace {

class OperationsBatchTest : public SimOperationFixture {};

constexpr int32_t Size = 1 << 20;

TEST_F(OperationsBatchTest, ProgramsManyPagesPerExchange) {
    // The count below holds for the typical chip; a slow one (max) is waited for in more exchanges.
    Configure("[programmer]\ntiming = typical\n[spi]\nsize = 1048576\n");
    ASSERT_NE(Link.Library().SpiBatch(), nullptr);
    SelectForTest(SpiChip(Size), Buffer);
    Buffer.Data = RandomBytes(Size, 31);
    // A page left erased and a partial last page still take their place in the batches.
    std::fill_n(Buffer.Data.begin() + 4096, 256, uint8_t{0xFF});
    Options.IsWriteCompleteVerify = false;
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    EXPECT_TRUE(Flash() == Buffer.Data);
    const Ch341SimStats stats = Stats();
    const uint64_t pages = Size / 256;
    // The status write and its wait take a dozen transfers; each batch of fourteen pages one more.
    EXPECT_LE(stats.transfers, 16 + (pages + 13) / 14) << stats.transfers;
    EXPECT_EQ(ch341sim_flash_status() & 0x03, 0) << "the chip is left ready and write-disabled";
}

TEST_F(OperationsBatchTest, ASlowChipIsWaitedForAndItsPagesSentAgain) {
    // Page programs of 3 ms: the driver's first look finds the chip busy, polls on, and sends the
    // pages after it again; nothing is programmed twice over other data.
    Configure("[programmer]\ntiming = max\n[spi]\nsize = 65536\n");
    SelectForTest(SpiChip(65536), Buffer);
    Buffer.Data = RandomBytes(65536, 32);
    Options.IsWriteCompleteVerify = false;
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    EXPECT_TRUE(Flash() == Buffer.Data);
    // The driver learns to wait longer: after the first few pages one status read per page does, instead
    // of every later page of a batch going again.
    EXPECT_LT(Stats().status_polls, 2 * 256u) << Stats().status_polls;
    Options.IsWriteCompleteVerify = true;
    Window = RecordingWindow{};
    Operations.Program();
    EXPECT_EQ(Window.Infos, (std::vector<std::string>{Texts.sChipVerfyOK}));
}

struct TFault {
    const char* Name;
    std::string Faults;
    std::string Error; // the start of the message
    bool Disconnected;
};

TEST_F(OperationsBatchTest, FaultsEndAsFrameByFrame) {
    const TFault faults[] = {
        {"stuck bits", "stuck_bits = 0x12345:0x10\n", Texts.sChipContentDifferent, false},
        {"status never clears", "stuck_busy = 1\n", Texts.sWriteOperTimeout, false},
        {"pulled out mid-batch", "unplug_during_transfer = 20\n", Texts.sNoCH341, true},
    };
    for (const TFault& fault : faults) {
        Configure("[spi]\nsize = 1048576\n[faults]\n" + fault.Faults);
        Window = RecordingWindow{};
        Window.OnProcessMessages = [this] { DeliverNotifications(); };
        SelectForTest(SpiChip(Size), Buffer);
        Buffer.Data = RandomBytes(Size, 33);
        Buffer.Data[0x12345] = 0x00; // a bit that cannot be programmed is needed here
        Buffer.Modified = true;
        Operations.Program();
        ExpectFailure(fault.Name, fault.Error, fault.Disconnected);
    }
}

TEST_F(OperationsBatchTest, AStuckChipIsPolledAsOftenAsFrameByFrame) {
    Configure("[spi]\nsize = 65536\n[faults]\nstuck_busy = 1\n");
    SelectForTest(SpiChip(65536), Buffer);
    Buffer.Data = RandomBytes(65536, 34);
    Operations.Program();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{Texts.sWriteOperTimeout}));
    // The first page's poll gives up after its limit; nothing after it is sent again.
    const Ch341SimStats stats = Stats();
    EXPECT_GE(stats.status_polls, static_cast<uint64_t>(SpiWaitReadyLimit));
    EXPECT_LE(stats.status_polls, static_cast<uint64_t>(2 * SpiWaitReadyLimit + 14));
    std::vector<uint8_t> erased(65536, 0xFF);
    std::vector<uint8_t> flash = Flash();
    EXPECT_TRUE(std::equal(flash.begin() + 4096, flash.end(), erased.begin() + 4096))
        << "pages past the first batch were programmed although the chip never became ready";
}

} // namespace
