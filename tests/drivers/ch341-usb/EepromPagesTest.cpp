// 24-series EEPROM writes with several pages to one exchange (WriteEepromPages), on the wire of a fake
// CH341A whose EEPROM refuses its device byte during a write cycle and wraps a write round its page.
#include "EepromPageRound.h"
#include "FakeDeviceFixture.h"

namespace {

enum : uint32_t { M24C02 = 1, M24C16 = 4, M24C256 = 8, M24C1024 = 10 };

class EepromPagesTest : public FakeDeviceTest {
protected:
    void StartWith(uint32_t model, uint32_t writeCycleMs = 5, uint32_t page = 0, bool present = true) {
        TFakeConfig config;
        config.eeprom.model = model;
        config.eeprom.writeCycleMs = writeCycleMs;
        config.eeprom.page = page;
        config.eepromPresent = present;
        Start(config);
    }

    std::vector<uint8_t> ChipContent(uint32_t address, std::size_t length) {
        std::vector<uint8_t> content(length);
        device_->I2c().Chip().ReadContent(address, static_cast<uint32_t>(length), content.data());
        return content;
    }
};

TEST(EepromPageRoundTest, PagesFollowEachOtherWithTheWriteCycleWaitedInTheStream) {
    // Two 8-byte pages of a 24C02: START, the checked device byte, the word address and data in one
    // write run, STOP, a 5 ms wait; the second page alike; then the wait and a checked poll of the
    // device byte, which starts a second segment.
    const auto geometry = TEepromGeometry::OfModel(M24C02);
    ASSERT_TRUE(geometry);
    const std::vector<uint8_t> data = Pattern(16, 3);
    const auto pieces = EepromPagePieces(*geometry, 0x10, 16);
    ASSERT_EQ(pieces.size(), 2u);
    const TEepromPageRound round = BuildEepromPageRound(*geometry, pieces, data.data(), 0, 5, 90, 500000);
    std::vector<uint8_t> expected{0xAA, 0x74, 0x80, 0xA0, 0x89, 0x10};
    expected.insert(expected.end(), data.begin(), data.begin() + 8);
    expected.insert(expected.end(), {0x75, 0x55, 0x74, 0x80, 0xA0, 0x89, 0x18});
    expected.insert(expected.end(), data.begin() + 8, data.end());
    expected.insert(expected.end(), {0x75, 0x55, 0x00, 0xAA, 0x74, 0x80, 0xA0, 0x75, 0x00});
    EXPECT_EQ(round.stream.Bytes(), expected);
    EXPECT_EQ(round.pages, 2u);
    EXPECT_EQ(round.acks, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(round.readyAck, 2u);
    EXPECT_EQ(round.stream.AnswerPackets(), (std::vector<std::size_t>{2, 1}));
}

TEST(EepromPageRoundTest, AnExchangeStaysWithinOneBulkWriteAndItsTimeBudget) {
    struct TCase {
        uint32_t model;
        uint64_t budgetUs;
        std::size_t pages; // 0: as many as one bulk write holds
    };
    for (const TCase& c : {TCase{M24C256, 10000000, 0}, TCase{11, 10000000, 0}, TCase{M24C256, 100000, 9},
                           TCase{M24C256, 1, 1}}) {
        SCOPED_TRACE(c.model);
        const auto geometry = TEepromGeometry::OfModel(c.model);
        const std::vector<uint8_t> data = Pattern(geometry->Size(), 4);
        const auto pieces = EepromPagePieces(*geometry, 0, geometry->Size());
        const TEepromPageRound round =
            BuildEepromPageRound(*geometry, pieces, data.data(), 0, 5, 90, c.budgetUs);
        EXPECT_LE(round.stream.Bytes().size(), 4096u);
        if (c.pages != 0) {
            // 64 bytes and their address take 6 ms on the bus at 100 kHz, with the 5 ms wait 11 ms a page;
            // the first page goes whatever the budget.
            EXPECT_EQ(round.pages, c.pages);
        } else {
            // Another page (its segments, a few more for the runs' headers) would not have fitted.
            EXPECT_GT(round.pages, 10u);
            EXPECT_GT(round.stream.Bytes().size(), 4096u - 2 * 32 - 32 * (geometry->WriteChunk() / 28 + 3));
        }
    }
}

TEST_F(EepromPagesTest, WholeChipsWriteInTheSmallestPageOfTheirSizeInFewExchanges) {
    for (const TModelPage& c : SmallestPages) {
        SCOPED_TRACE(c.model);
        StartWith(c.model, 5, c.page);
        const uint32_t size = 128u << c.model;
        const std::vector<uint8_t> data = Pattern(size, c.model);
        ASSERT_TRUE(driver_->WriteEepromPages(c.model, 0, size, data.data()));
        EXPECT_TRUE(ChipContent(0, size) == data);
        EXPECT_EQ(device_->I2c().PageWrites().size(), size / c.page) << "one write per page, none wrapped";
        EXPECT_EQ(device_->I2c().BusyRefusals(), 0u) << "the in-stream wait covers the write cycle";
        EXPECT_LE(device_->LargestWrite(), 4096u);
        EXPECT_LE(device_->Exchanges(), size / c.page / 8 + 1) << "several pages to an exchange";
    }
}

TEST_F(EepromPagesTest, APageLargerThanThePartsShowsAsWrappedData) {
    // A 24C256 whose page were 32 bytes: the driver's 64-byte pages wrap inside it.
    StartWith(M24C256, 5, 32);
    const std::vector<uint8_t> data = Pattern(256, 5);
    ASSERT_TRUE(driver_->WriteEepromPages(M24C256, 0, 256, data.data()));
    EXPECT_FALSE(ChipContent(0, 256) == data);
}

TEST_F(EepromPagesTest, UnalignedWritesNeverCrossAPage) {
    StartWith(M24C1024);
    const std::vector<uint8_t> data = Pattern(0x125, 6);
    ASSERT_TRUE(driver_->WriteEepromPages(M24C1024, 0xFFF3, 0x125, data.data()));
    EXPECT_EQ(ChipContent(0xFFF3, 0x125), data);
    EXPECT_EQ(ChipContent(0xFFF0, 3), std::vector<uint8_t>(3, 0xFF)) << "nothing wrapped around";
    for (const TEepromPageWrite& write : device_->I2c().PageWrites())
        EXPECT_LE(write.address % 128 + write.length, 128u) << write.address;
}

TEST_F(EepromPagesTest, APartSlowerThanItsDataSheetGetsItsRefusedPagesAgain) {
    // A 10 ms write cycle against the 5 ms wait: the second page of the first exchange is refused, sent
    // again after polling, and the driver waits longer from then on.
    StartWith(M24C256, 10);
    const std::vector<uint8_t> data = Pattern(32768, 7);
    ASSERT_TRUE(driver_->WriteEepromPages(M24C256, 0, 16384, data.data()));
    const std::size_t refusals = device_->I2c().BusyRefusals();
    EXPECT_GT(refusals, 0u);
    ASSERT_TRUE(driver_->WriteEepromPages(M24C256, 16384, 16384, data.data() + 16384));
    EXPECT_TRUE(ChipContent(0, 32768) == data);
    EXPECT_LE(device_->I2c().BusyRefusals() - refusals, 1u) << "the longer wait holds for later pages";
}

TEST_F(EepromPagesTest, AWriteCycleThatNeverEndsFailsWithinTheBound) {
    StartWith(M24C02, 1000);
    const std::vector<uint8_t> data = Pattern(64, 8);
    const uint64_t before = device_->NowUs();
    EXPECT_FALSE(driver_->WriteEepromPages(M24C02, 0, 64, data.data()));
    EXPECT_LT(device_->NowUs() - before, 100000u);
    EXPECT_EQ(ChipContent(8, 56), std::vector<uint8_t>(56, 0xFF)) << "only the first page was taken";
}

TEST_F(EepromPagesTest, NoAnswerIsAFailure) {
    struct TCase {
        const char* name;
        uint32_t socketModel, calledModel, address;
        bool present;
    };
    // An empty socket, and a 24C02 whose address pins do not match a 24C16's block bits.
    for (const TCase& c : {TCase{"empty socket", M24C02, M24C02, 0, false},
                           TCase{"pins differ", M24C02, M24C16, 0x300, true}}) {
        SCOPED_TRACE(c.name);
        StartWith(c.socketModel, 5, 0, c.present);
        std::vector<uint8_t> data = Pattern(32, 9);
        EXPECT_FALSE(driver_->WriteEepromPages(c.calledModel, c.address, 32, data.data()));
        EXPECT_EQ(device_->Exchanges(), 1u) << "nothing more after the refused first page";
    }
}

TEST_F(EepromPagesTest, CallsOutsideTheChipAreRefusedWithoutBusTraffic) {
    StartWith(M24C02);
    std::vector<uint8_t> buffer(300);
    EXPECT_FALSE(driver_->WriteEepromPages(M24C02, 250, 7, buffer.data()));
    EXPECT_FALSE(driver_->WriteEepromPages(14, 0, 1, buffer.data()));
    EXPECT_FALSE(driver_->WriteEepromPages(M24C02, 0, 1, nullptr));
    EXPECT_TRUE(driver_->WriteEepromPages(M24C02, 256, 0, buffer.data()));
    EXPECT_EQ(device_->Exchanges(), 0u);
}

TEST_F(EepromPagesTest, AProgrammerThatGoesMidExchangeFailsWithinTheTimeOut) {
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "pulled out" : "stops answering");
        StartWith(M24C256);
        if (unplug)
            device_->Unplug();
        else
            device_->StopAnsweringAfter(1);
        const std::vector<uint8_t> data = Pattern(4096, 10);
        const uint64_t before = device_->NowUs();
        EXPECT_FALSE(driver_->WriteEepromPages(M24C256, 0, 4096, data.data()));
        // The I2C work of one exchange (at most half a second), then its time-out.
        EXPECT_LE(device_->NowUs() - before, 1600000u);
    }
}

} // namespace
