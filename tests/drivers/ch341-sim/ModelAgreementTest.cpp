// The emulated programmer and the fake CH341A behind the USB driver share one cost model: the same work
// takes the same time on both.
#include "Ch341Driver.h"
#include "DriverAbi.h"
#include "FakeCh341.h"
#include "SimDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds an emulated programmer and a fake CH341A from one parsed configuration, so both sides get
// the same chip settings and timing. The fake's configuration is assembled from the parsed
// sections plus fixed values.
struct TBothProgrammers {
    // Members are initialised in declaration order (config, sim, fake, driver), so config exists
    // before sim and fake read it, and fake exists before driver takes it and its clock.
    explicit TBothProgrammers(const std::string& ini)
        : config(ParseSimConfig(ini)), sim(config, [](uint32_t) {}),
          fake(TFakeConfig{config.programmer, config.spi, config.eeprom, true, TEepromAddressing::Standard,
                           config.spiEeprom, config.microwire, "1-1", ""}),
          driver(fake, fake.Clock()) {
        // With wall following off, the emulated clock moves only by modelled time, so the two
        // virtual clocks can be compared exactly.
        sim.SetFollowWall(false);
        // Both sides are opened and put in the same stream mode here in the constructor, before
        // any call is timed.
        EXPECT_NE(sim.Open(), -1);
        EXPECT_TRUE(sim.SetStreamMode(0x81));
        EXPECT_EQ(driver.Open().status, TOpenStatus::Opened);
        EXPECT_TRUE(driver.SetStreamMode(0x81));
    }

    // The time a call takes on the emulated programmer and through the USB driver on the fake.
    template <typename TSimCall, typename TDriverCall>
    std::pair<uint64_t, uint64_t> Time(TSimCall simCall, TDriverCall driverCall) {
        // Each side is measured on its own clock. The pair returned is (sim microseconds, fake
        // microseconds).
        const uint64_t simStart = sim.NowUs();
        EXPECT_TRUE(simCall());
        const uint64_t fakeStart = fake.NowUs();
        EXPECT_TRUE(driverCall());
        return {sim.NowUs() - simStart, fake.NowUs() - fakeStart};
    }

    TSimConfig config;
    TSimDevice sim;
    TFakeCh341 fake;
    TCh341Driver driver;
};

} // namespace

// Each case gives a model, a start address and a length. The cases cover whole aligned spans,
// unaligned starts, a single byte and a start at 0x10000, which needs more than 16 address bits.
// The write and the read must each take the same microseconds on both paths.
TEST(ModelAgreementTest, EepromCallsTakeTheSameTimeOnBothPaths) {
    struct TCase {
        uint32_t model, address, length;
    };
    for (const TCase& c : {TCase{1, 0, 256}, TCase{1, 5, 30}, TCase{4, 0, 2048}, TCase{8, 0, 32768},
                           TCase{8, 7, 100}, TCase{8, 3, 1}, TCase{10, 0x10000, 300}}) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " at " + std::to_string(c.address) + ", " +
                     std::to_string(c.length) + " bytes");
        // A fresh pair for every case, so both clocks and both chips start from the same state.
        TBothProgrammers both("[eeprom]\nmodel = " + std::to_string(c.model) + "\n");
        // The same buffer is the read target, so the read overwrites the pattern. Only time is
        // checked here, not content.
        std::vector<uint8_t> data(c.length, 0x5A);
        const auto written =
            both.Time([&] { return both.sim.WriteEeprom(c.model, c.address, c.length, data.data()); },
                      [&] { return both.driver.WriteEeprom(c.model, c.address, c.length, data.data()); });
        EXPECT_EQ(written.first, written.second) << "write";
        const auto read =
            both.Time([&] { return both.sim.ReadEeprom(c.model, c.address, c.length, data.data()); },
                      [&] { return both.driver.ReadEeprom(c.model, c.address, c.length, data.data()); });
        EXPECT_EQ(read.first, read.second) << "read";
    }
}

TEST(ModelAgreementTest, ABulkSpiReadTakesTheSameTimeOnBothPathsWithinAPercent) {
    TBothProgrammers both("[spi]\nsize = 1048576\n");
    // Every frame is the largest transfer the driver takes. Its first four bytes carry the command
    // and a 24-bit address; the rest clock out data.
    constexpr uint32_t Length = DRIVER_MAX_SPI_TRANSFER;
    std::vector<uint8_t> frame;
    // The frame is refilled on every call because SpiTransfer replaces it with the chip's answer.
    // Calling readAt inside each lambda gives both sides the same fresh request.
    const auto readAt = [&frame](uint32_t at) {
        frame.assign(Length, 0xFF);
        // 0x03 is the standard SPI read command, followed by the address most significant byte
        // first. For at = 0x012345 the bytes are 0x01, 0x23, 0x45.
        frame[0] = 0x03;
        frame[1] = static_cast<uint8_t>(at >> 16);
        frame[2] = static_cast<uint8_t>(at >> 8);
        frame[3] = static_cast<uint8_t>(at);
        return frame.data();
    };
    uint64_t simUs = 0;
    uint64_t fakeUs = 0;
    // The step is Length - 4 because four bytes of each frame are command and address, so the data
    // ranges follow one another across the 1 MiB flash.
    for (uint32_t at = 0; at < 1048576; at += Length - 4) {
        const auto times = both.Time([&] { return both.sim.SpiTransfer(0x80, Length, readAt(at)); },
                                     [&] { return both.driver.SpiTransfer(0x80, Length, readAt(at)); });
        simUs += times.first;
        fakeUs += times.second;
    }
    // The totals over all frames must agree within 1 % of the sim's total, looser than the exact
    // match the EEPROM tests demand.
    EXPECT_NEAR(static_cast<double>(fakeUs), static_cast<double>(simUs), static_cast<double>(simUs) / 100);
}

TEST(ModelAgreementTest, A25EepromAnswersAlikeOnBothPaths) {
    TBothProgrammers both("[spi_eeprom]\nmodel = 25LC640\n");
    // WREN, a page write, status polls until the write cycle ends, then the page read back.
    const auto run = [](auto Transfer) {
        std::vector<uint8_t> answers;
        uint8_t wren[] = {0x06};
        // A page program at address 0x0100 with the three data bytes 0x12, 0x34, 0x56.
        uint8_t write[] = {0x02, 0x01, 0x00, 0x12, 0x34, 0x56};
        EXPECT_TRUE(Transfer(1, wren) && Transfer(6, write));
        // Up to 20 polls. Every status byte is recorded, so both paths must report the same busy
        // sequence and not just the same final data.
        for (int poll = 0; poll < 20; ++poll) {
            uint8_t status[] = {0x05, 0xFF};
            EXPECT_TRUE(Transfer(2, status));
            answers.push_back(status[1]);
            // Bit 0 of the status is the busy bit; polling stops once it clears.
            if ((status[1] & 1) == 0)
                break;
        }
        // A read at 0x0100. The three trailing 0xFF bytes are clocked out and replaced by the
        // stored data.
        uint8_t read[] = {0x03, 0x01, 0x00, 0xFF, 0xFF, 0xFF};
        EXPECT_TRUE(Transfer(6, read));
        answers.insert(answers.end(), read + 3, read + 6);
        return answers;
    };
    const uint64_t simStart = both.sim.NowUs();
    const auto sim =
        run([&](uint32_t Length, uint8_t* Frame) { return both.sim.SpiTransfer(0x80, Length, Frame); });
    const uint64_t fakeStart = both.fake.NowUs();
    const auto fake =
        run([&](uint32_t Length, uint8_t* Frame) { return both.driver.SpiTransfer(0x80, Length, Frame); });
    // Equal vectors mean the same number of polls, the same status values and the same data read
    // back.
    EXPECT_EQ(sim, fake);
    ASSERT_GE(sim.size(), 4u);
    // 0x03 has bits 0 and 1 set: busy, and the bit the message calls WEL.
    EXPECT_EQ(sim.front(), 0x03) << "busy with WEL right after the write";
    EXPECT_EQ(std::vector<uint8_t>(sim.end() - 3, sim.end()), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    const double simUs = static_cast<double>(both.sim.NowUs() - simStart);
    // Elapsed time need only agree within 10 % of the sim's, looser than the bulk read's 1 %.
    EXPECT_NEAR(static_cast<double>(both.fake.NowUs() - fakeStart), simUs, simUs / 10);
}

TEST(ModelAgreementTest, EepromPageWritesTakeTheSameTimeOnBothPaths) {
    struct TCase {
        uint32_t model, address, length, writeCycleMs;
    };
    // The last case is a part slower than its data sheet: refused pages, polls and longer waits.
    for (const TCase& c :
         {TCase{1, 0, 256, 5}, TCase{4, 3, 2000, 5}, TCase{8, 0, 32768, 5}, TCase{8, 7, 100, 5},
          TCase{10, 0x10000, 300, 5}, TCase{11, 0, 8192, 5}, TCase{8, 0, 8192, 10}}) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " at " + std::to_string(c.address) + ", " +
                     std::to_string(c.length) + " bytes, write cycle " + std::to_string(c.writeCycleMs) +
                     " ms");
        TBothProgrammers both("[eeprom]\nmodel = " + std::to_string(c.model) +
                              "\nwrite_cycle_ms = " + std::to_string(c.writeCycleMs) + "\n");
        // The byte is i * 7 + 1 truncated to 8 bits, so neighbouring bytes differ and a misplaced
        // page shows up. For example, i = 37 gives 260, stored as 4.
        std::vector<uint8_t> data(c.length);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + 1);
        const auto written = both.Time(
            [&] { return both.sim.WriteEepromPages(c.model, c.address, c.length, data.data()); },
            [&] { return both.driver.WriteEepromPages(c.model, c.address, c.length, data.data()); });
        // With the 5 ms write cycle the times must match exactly. The 10 ms case may differ by 3 %
        // of the driver's time.
        if (c.writeCycleMs == 5) {
            EXPECT_EQ(written.first, written.second);
        } else {
            EXPECT_NEAR(static_cast<double>(written.first), static_cast<double>(written.second),
                        0.03 * static_cast<double>(written.second));
        }
        // Content is checked on both sides against what was written. The fake's is read straight
        // from the chip behind its I2C bus, not through the driver.
        std::vector<uint8_t> simContent(c.length), fakeContent(c.length);
        ASSERT_TRUE(both.sim.ReadEepromContent(c.address, c.length, simContent.data()));
        both.fake.I2c().Chip().ReadContent(c.address, c.length, fakeContent.data());
        EXPECT_EQ(simContent, data);
        EXPECT_EQ(fakeContent, data);
    }
}
