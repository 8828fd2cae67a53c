// The emulated programmer's batch exchange (ordinal 101): what one exchange costs on its clock, the
// status polls it runs itself, and the faults it meets half-way.
#include "SimAbiFixture.h"

#include <array>

namespace {

constexpr uint64_t RoundTripUs = 1000;
constexpr uint64_t PacketUs = 70;

uint64_t ClockUs(uint64_t bytes) {
    return (bytes * 8 * 667 + 999) / 1000; // 1.5 MHz, each bit rounded up to whole nanoseconds
}

// One page at 0: write enable, page program, a poll waiting `waitUs`, write disable.
std::vector<uint8_t> PageList(const std::vector<uint8_t>& data, uint16_t limit, uint16_t waitUs) {
    const auto frame = static_cast<uint16_t>(data.size() + 4);
    std::vector<uint8_t> list;
    list.reserve(data.size() + 32);
    for (uint8_t b : {uint8_t{DRIVER_BATCH_FRAME}, uint8_t{1}, uint8_t{0}, uint8_t{0x06},
                      uint8_t{DRIVER_BATCH_FRAME}, static_cast<uint8_t>(frame),
                      static_cast<uint8_t>(frame >> 8), uint8_t{0x02}, uint8_t{0}, uint8_t{0}, uint8_t{0}})
        list.push_back(b);
    for (uint8_t b : data)
        list.push_back(b);
    for (uint8_t b :
         {uint8_t{DRIVER_BATCH_POLL}, uint8_t{0x05}, static_cast<uint8_t>(limit),
          static_cast<uint8_t>(limit >> 8), static_cast<uint8_t>(waitUs), static_cast<uint8_t>(waitUs >> 8),
          uint8_t{0xFF}, uint8_t{DRIVER_BATCH_FRAME}, uint8_t{1}, uint8_t{0}, uint8_t{0x04}})
        list.push_back(b);
    return list;
}

class SimBatchTest : public SimAbiTest {
protected:
    int32_t Batch(std::vector<uint8_t>& list) {
        auto batch = reinterpret_cast<DriverSpiBatchFn>(sim.exportByOrdinal(DRIVER_ORDINAL_SPI_BATCH));
        return batch(0, 0x80, static_cast<uint32_t>(list.size()), list.data());
    }
};

TEST_F(SimBatchTest, AWholePageCostsOneRoundTripItsSegmentsItsClockAndTheWait) {
    sim.Start("[spi]\nsize = 65536\n");
    std::vector<uint8_t> data(256);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> list = PageList(data, 100, 700);
    sim.resetStats();
    ASSERT_NE(Batch(list), 0);
    EXPECT_EQ(list[list.size() - 5], 0x00) << "ready and write-disabled after the wait";
    const Ch341SimStats stats = sim.Stats();
    EXPECT_EQ(sim.Read(0, 256), data);
    EXPECT_EQ(stats.transfers, 1u);
    // One round trip; pin segment plus data segments per frame; the wait instead of a pin segment's
    // time; the SPI clock of every byte.
    const uint64_t expected =
        RoundTripUs + (2 + 10 + 1 + 2) * PacketUs + 700 + ClockUs(1) + ClockUs(260) + ClockUs(2) + ClockUs(1);
    EXPECT_NEAR(static_cast<double>(stats.virtual_us), static_cast<double>(expected), 3.0);
}

TEST_F(SimBatchTest, ABusyChipCostsAnExchangePerFurtherReadAndANewRound) {
    sim.Start("[spi]\nsize = 65536\npage_program_us = 3000\n");
    std::vector<uint8_t> data(256, 0x3C);
    std::vector<uint8_t> list = PageList(data, 100, 700);
    sim.resetStats();
    ASSERT_NE(Batch(list), 0);
    EXPECT_EQ(list[list.size() - 5] & 0x01, 0);
    // The chip is busy for 3 ms after its page: status reads of one round trip each until it is not,
    // then the write disable in a round of its own.
    const Ch341SimStats stats = sim.Stats();
    EXPECT_EQ(sim.Read(0, 256), data);
    EXPECT_GE(stats.status_polls, 3u);
    EXPECT_GT(stats.virtual_us, 3000u + 3 * RoundTripUs);
}

TEST_F(SimBatchTest, FaultsEndTheBatchAsTheyEndATransfer) {
    std::vector<uint8_t> data(256, 0x00);
    {
        sim.Start("[spi]\nsize = 65536\n[faults]\nstuck_busy = 1\n");
        std::vector<uint8_t> list = PageList(data, 50, 700);
        sim.resetStats();
        ASSERT_NE(Batch(list), 0);
        EXPECT_EQ(list[list.size() - 5] & 0x01, 1) << "still busy after its fifty reads";
        EXPECT_EQ(sim.Stats().status_polls, 50u);
    }
    {
        sim.Start("[spi]\nsize = 65536\n[faults]\nunplug_during_transfer = 1\n");
        std::vector<uint8_t> list = PageList(data, 50, 700);
        EXPECT_EQ(Batch(list), 0);
        EXPECT_EQ(sim.isPlugged(), 0);
    }
    {
        sim.Start("[spi]\nsize = 65536\n");
        std::vector<uint8_t> list{DRIVER_BATCH_FRAME, 9, 0, 0x06};
        EXPECT_EQ(Batch(list), 0) << "a frame running past the list";
        EXPECT_EQ(sim.Stats().transfers, 0u);
    }
}

} // namespace

namespace {

// The emulated EEPROM stores a page write as its page buffer does, so a part whose page is smaller than
// the driver's writes shows wrapped data: the page size the driver writes in is seen to matter.
TEST_F(SimAbiTest, AnEepromWriteThatCrossesThePartsPageWrapsRoundIt) {
    std::vector<uint8_t> data(256);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    for (const char* page : {"64", "32"}) {
        sim.Start(std::string("[eeprom]\nmodel = 8\npage = ") + page + "\n");
        ASSERT_NE(sim.writeEeprom(0, 8, 0, 256, data.data()), 0);
        std::vector<uint8_t> chip(256);
        ASSERT_NE(sim.eepromRead(0, 256, chip.data()), 0);
        if (std::string(page) == "64") {
            EXPECT_EQ(chip, data) << "the 24C256's shared 64-byte page fits";
        } else {
            // Each 64-byte write ran twice round a 32-byte page: its second half landed on its first.
            EXPECT_EQ(chip[0], 32);
            EXPECT_EQ(chip[32], 0xFF);
            EXPECT_EQ(chip[64], 96);
        }
    }
}

} // namespace
