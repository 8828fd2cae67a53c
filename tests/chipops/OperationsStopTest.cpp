// Stopping, failing and throwing operations against the emulated programmer: where they end, what the
// chip and the buffer hold afterwards, and what the window shows.
#include "SimOperationFixture.h"

#include <stdexcept>

namespace {

constexpr uint8_t WriteEnableLatch = 0x02;

class OperationsStopTest : public SimOperationFixture {
protected:
    // A new window; when StopAtYield > 0 the user presses Stop while messages run for that time.
    void Fresh(int StopAtYield = 0, uint32_t Step = 0) {
        Window = RecordingWindow{};
        Window.Step = Step;
        Window.OnProcessMessages = [this, StopAtYield] {
            DeliverNotifications();
            if (Window.Yields == StopAtYield)
                Operations.RequestStop();
        };
    }
    void ExpectFailureShown(const std::string& Caption) {
        EXPECT_EQ(Window.FailedMarks, 1);
        EXPECT_LT(Window.Progress.back(), 100) << "a failed run must not show a full bar";
        ASSERT_FALSE(Window.Statuses.empty());
        EXPECT_EQ(Window.Statuses.back(), Caption + " - 失败");
        for (const auto& status : Window.Statuses)
            EXPECT_EQ(status.find(" - 速度: "), std::string::npos) << "a completed-run line: " << status;
        EXPECT_EQ(Window.Enabled.back(), true);
        EXPECT_EQ(Operations.SequenceState(), ssIdle);
        EXPECT_TRUE(Operations.LastFailed());
    }
};

TEST_F(OperationsStopTest, StopEndsProgrammingAfterAWholePageWithTheChipWriteDisabled) {
    Configure("[spi]\nsize = 65536\n");
    SelectForTest(SpiChip(65536), Buffer);
    Buffer.Data = RandomBytes(65536, 1);
    // The emulated programmer takes pages in batches of fourteen (3.5 KiB chunks), and messages run where
    // a chunk ends on a whole kilobyte: the third time is after the batch that ends at 0x5400.
    Fresh(3);
    Operations.Program();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"操作已停止于 0x00005400."}));
    ExpectFailureShown("编程");
    const auto flash = Flash();
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 0x5400, Buffer.Data.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + 0x5400, flash.end(), [](uint8_t b) { return b == 0xFF; }))
        << "a page after the stop was programmed";
    EXPECT_EQ(ch341sim_flash_status() & WriteEnableLatch, 0);
    EXPECT_TRUE(Buffer.Modified) << "a stopped program does not make the buffer the chip's content";

    // The stop belonged to that run: the next one goes to the end.
    Fresh();
    Operations.Program();
    EXPECT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    EXPECT_TRUE(Flash() == Buffer.Data);
}

TEST_F(OperationsStopTest, AStoppedOrBrokenReadLeavesTheBufferAsItWas) {
    struct Case {
        const char* Name;
        const char* Ini;
        int StopAtYield;
        std::string Error;
    };
    // 3932-byte chunks and a clock that lets messages run after each: the stop comes after three.
    const Case cases[] = {
        {"stopped", "[spi]\nsize = 1048576\n", 3, "操作已停止于 0x00002E14.\n缓冲区保持不变."},
        {"unplugged", "[spi]\nsize = 1048576\n[faults]\nunplug_after_transfers = 100\n", 0,
         "未发现有编程器连接到电脑!\n读取停止于 0x0005FFF0.\n缓冲区保持不变."},
    };
    for (const auto& c : cases) {
        Configure(c.Ini);
        ch341sim_flash_write(0, 1048576, RandomBytes(1048576, 2).data());
        SelectForTest(SpiChip(1048576), Buffer);
        const auto before = RandomBytes(1048576, 3);
        Buffer.Data = before;
        Buffer.Modified = true;
        Fresh(c.StopAtYield, 60);
        Operations.Read();
        EXPECT_EQ(Window.Errors, (std::vector<std::string>{c.Error})) << c.Name;
        EXPECT_TRUE(Buffer.Data == before) << c.Name << ": the buffer changed";
        EXPECT_TRUE(Buffer.Modified) << c.Name;
        ExpectFailureShown("读取");
    }
}

TEST_F(OperationsStopTest, StopEndsTheChipEraseWaitAfterAStatusPoll) {
    Configure("[spi]\nsize = 1048576\nchip_erase_ms = 20000\n");
    SelectForTest(SpiChip(1048576), Buffer);
    Fresh(5, 60);
    Operations.Erase();
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{"操作已停止于 0x00000000."}));
    ExpectFailureShown("擦除");
    // The chip finishes the erase by itself; it takes no command until then.
    EXPECT_EQ(ch341sim_flash_status() & 0x01, 1);
}

TEST_F(OperationsStopTest, StopInTheSequenceSkipsTheRemainingSteps) {
    Configure("[spi]\nsize = 65536\n");
    SelectForTest(SpiChip(65536), Buffer);
    Buffer.Data = RandomBytes(65536, 4);
    Options.IsClean = false;
    // The blank check of 64 KiB lets messages run once per chunk, 17 times; the stop comes in the
    // program step that follows.
    Fresh(20, 60);
    Operations.Auto();
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].rfind("操作已停止于 0x", 0), 0u) << Window.Errors[0];
    ExpectFailureShown("编程");
    const auto flash = Flash();
    EXPECT_FALSE(flash == Buffer.Data) << "the program step ran to its end";
    EXPECT_EQ(ch341sim_flash_status() & WriteEnableLatch, 0);
}

// A buffer shorter than the chip, as the editor is after a byte was deleted: moving a range past its
// end raises an error.
struct ShortBuffer : VectorBuffer {
    void ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) override {
        if (static_cast<size_t>(Position) + static_cast<size_t>(Count) > Data.size())
            throw std::out_of_range("range past the end of the buffer");
        VectorBuffer::ReadRange(Destination, Position, Count);
    }
};

TEST_F(OperationsStopTest, AnErrorInsideAnOperationGivesEverythingBack) {
    Configure("[spi]\nsize = 65536\n");
    ShortBuffer shortBuffer;
    TChipOperations operations{Link, Window, shortBuffer, Catalog, Chip, Options, Texts};
    SelectForTest(SpiChip(65536), shortBuffer);
    shortBuffer.Data.resize(65535);
    const std::vector<std::pair<const char*, std::function<void()>>> runs{
        {"verify", [&] { operations.Verify(); }},
        {"program", [&] { operations.Program(); }},
        {"auto", [&] { operations.Auto(); }},
    };
    for (const auto& [name, run] : runs) {
        Fresh();
        run();
        EXPECT_EQ(Window.Errors, (std::vector<std::string>{"range past the end of the buffer"})) << name;
        EXPECT_EQ(Window.Enabled.back(), true) << name;
        EXPECT_EQ(Window.FailedMarks, 1) << name;
        EXPECT_EQ(operations.SequenceState(), ssIdle) << name;
        EXPECT_TRUE(operations.LastFailed()) << name;
    }
    // The state is whole again: an operation that does not touch the buffer runs.
    Fresh();
    operations.BlankCheck();
    EXPECT_FALSE(operations.LastFailed());
}

} // namespace
