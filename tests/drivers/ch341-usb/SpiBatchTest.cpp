// The batch exchange (ordinal 101) on the wire: the frames of a list go out in one exchange with one IN
// transfer per data segment, a poll waits in its pin segment, a busy chip gets its remaining frames
// again, and malformed lists or a programmer that stops answering end in a failure.
#include "FakeDeviceFixture.h"
#include "TSpiBatch.h"

#include <array>

namespace {

constexpr uint8_t WriteEnable = 0x06;
constexpr uint8_t WriteDisable = 0x04;
constexpr uint8_t ReadStatus = 0x05;
constexpr uint8_t PageProgram = 0x02;

class SpiBatchTest : public FakeDeviceTest {
protected:
    // Pages of `data` from address 0: write enable, page program and a poll each, then a write disable.
    void AddPages(const std::vector<uint8_t>& data, uint32_t pollLimit, uint32_t waitUs) {
        for (uint32_t at = 0; at < data.size(); at += 256) {
            const std::array<uint8_t, 1> enable{WriteEnable};
            batch_.AddFrame(enable);
            std::vector<uint8_t> frame{PageProgram, static_cast<uint8_t>(at >> 16),
                                       static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)};
            frame.insert(frame.end(), data.begin() + at, data.begin() + at + 256);
            batch_.AddFrame(frame);
            polls_.push_back(batch_.AddPoll(ReadStatus, pollLimit, waitUs));
        }
        const std::array<uint8_t, 1> disable{WriteDisable};
        batch_.AddFrame(disable);
    }

    std::vector<uint8_t> Flash(uint32_t length) {
        std::vector<uint8_t> content(length);
        device_->Flash().ReadContent(0, length, content.data());
        return content;
    }

    TSpiBatch batch_;
    std::vector<std::size_t> polls_;
};

// The driver's SpiBatch as the builder's entry point expects it.
TCh341Driver* Current = nullptr;
int32_t Entry(uint32_t, uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    return Current->SpiBatch(chipSelect, length, steps) ? 1 : 0;
}

TEST_F(SpiBatchTest, ThreePagesGoInOneExchangeWithOneInPerDataSegment) {
    Current = driver_.get();
    const std::vector<uint8_t> data = Pattern(768, 3);
    AddPages(data, 100, 700);
    ASSERT_NE(batch_.Run(Entry, 0, ChipSelect0), 0);
    EXPECT_EQ(device_->Exchanges(), 1u);
    EXPECT_EQ(device_->Stalls(), 0u);
    // Per page: the write enable (one segment), the 260-byte frame (nine) and the status read (one).
    EXPECT_EQ(device_->LargestInBatch(), 3u * 11 + 1);
    ASSERT_EQ(device_->SpiFrames().size(), 10u);
    for (const TFakeSpiFrame& frame : device_->SpiFrames())
        EXPECT_EQ(frame.lines, 1u) << "every step under CS0 alone";
    EXPECT_EQ(device_->SpiFrames()[1].bytes, 260u);
    EXPECT_EQ(device_->SpiFrames()[2].bytes, 2u);
    EXPECT_TRUE(batch_.PollsReady()) << "the 700 us wait in the pin segment covers the page program";
    EXPECT_EQ(Flash(768), data);
    // Nothing is left over or read ahead: the next transfer gets its own answer.
    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 4, id.data()));
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xEF, 0x40, 0x17}));
}

TEST_F(SpiBatchTest, ABusyChipIsPolledAndGetsTheFramesAfterThePollAgain) {
    TFakeConfig config;
    config.spi.pageProgramUs = 3000;
    Start(config);
    Current = driver_.get();
    const std::vector<uint8_t> data = Pattern(1024, 4);
    AddPages(data, 1000, 700);
    ASSERT_NE(batch_.Run(Entry, 0, ChipSelect0), 0);
    EXPECT_TRUE(batch_.PollsReady());
    EXPECT_EQ(Flash(1024), data);
    EXPECT_GT(device_->Exchanges(), 4u) << "status reads of their own and new rounds for the later pages";
}

TEST_F(SpiBatchTest, AStatusThatNeverClearsEndsThePollAndNothingAfterItIsSentAgain) {
    TFakeConfig config;
    config.spi.stuckBusy = true;
    Start(config);
    Current = driver_.get();
    AddPages(Pattern(768, 5), 5, 700);
    ASSERT_NE(batch_.Run(Entry, 0, ChipSelect0), 0) << "the exchanges went through";
    EXPECT_FALSE(batch_.PollsReady());
    EXPECT_EQ(batch_.At(polls_[0]) & 0x01, 1);
    EXPECT_EQ(batch_.At(polls_[2]), 0xFF) << "a poll after the one that ran out never ran";
    // One round, then the four further reads of the first poll, one exchange each.
    EXPECT_EQ(device_->Exchanges(), 5u);
}

TEST_F(SpiBatchTest, MalformedListsAndNoChipSelectSendNothing) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> list;
        uint32_t chipSelect;
    };
    std::vector<uint8_t> tooLong(DRIVER_MAX_SPI_BATCH + 4, 0);
    for (std::size_t at = 0; at + 4 <= tooLong.size(); at += 4)
        tooLong[at] = DRIVER_BATCH_FRAME, tooLong[at + 1] = 1, tooLong[at + 3] = 0x05;
    const TCase cases[] = {
        {"empty", {}, ChipSelect0},
        {"unknown step", {0x03, 1, 0, 0x05}, ChipSelect0},
        {"frame of no bytes", {DRIVER_BATCH_FRAME, 0, 0}, ChipSelect0},
        {"frame past the end", {DRIVER_BATCH_FRAME, 4, 0, 0x9F, 0}, ChipSelect0},
        {"frame above the largest transfer", {DRIVER_BATCH_FRAME, 0x62, 0x0F}, ChipSelect0},
        {"poll cut off", {DRIVER_BATCH_POLL, 0x05, 1, 0}, ChipSelect0},
        {"poll with no reads", {DRIVER_BATCH_POLL, 0x05, 0, 0, 0, 0, 0xFF}, ChipSelect0},
        {"longer than a batch", tooLong, ChipSelect0},
        {"no chip select", {DRIVER_BATCH_FRAME, 1, 0, 0x06}, 0x00},
        {"a line the programmer lacks", {DRIVER_BATCH_FRAME, 1, 0, 0x06}, 0x83},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> list = c.list;
        EXPECT_FALSE(driver_->SpiBatch(c.chipSelect, static_cast<uint32_t>(list.size()), list.data()))
            << c.name;
        EXPECT_EQ(list, c.list) << c.name;
    }
    EXPECT_EQ(device_->Exchanges(), 0u);
}

TEST_F(SpiBatchTest, AProgrammerThatStopsAnsweringMidBatchFailsIt) {
    Current = driver_.get();
    AddPages(Pattern(768, 6), 100, 700);
    device_->StopAnsweringAfter(12);
    EXPECT_EQ(batch_.Run(Entry, 0, ChipSelect0), 0);
    device_->Resume();
    // The answers left over are drained before the next command is taken as answered.
    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 4, id.data()));
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xEF, 0x40, 0x17}));
}

} // namespace
