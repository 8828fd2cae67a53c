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

struct TBothProgrammers {
    explicit TBothProgrammers(const std::string& ini)
        : config(ParseSimConfig(ini)), sim(config, [](uint32_t) {}),
          fake(TFakeConfig{config.programmer, config.spi, config.eeprom, true, TEepromAddressing::Standard,
                           config.microwire}),
          driver(fake, fake.Clock()) {
        sim.SetFollowWall(false);
        EXPECT_NE(sim.Open(), -1);
        EXPECT_TRUE(sim.SetStreamMode(0x81));
        EXPECT_EQ(driver.Open().status, TOpenStatus::Opened);
        EXPECT_TRUE(driver.SetStreamMode(0x81));
    }

    // The time a call takes on the emulated programmer and through the USB driver on the fake.
    template <typename TSimCall, typename TDriverCall>
    std::pair<uint64_t, uint64_t> Time(TSimCall simCall, TDriverCall driverCall) {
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

TEST(ModelAgreementTest, EepromCallsTakeTheSameTimeOnBothPaths) {
    struct TCase {
        uint32_t model, address, length;
    };
    for (const TCase& c : {TCase{1, 0, 256}, TCase{1, 5, 30}, TCase{4, 0, 2048}, TCase{8, 0, 32768},
                           TCase{8, 7, 100}, TCase{8, 3, 1}, TCase{10, 0x10000, 300}}) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " at " + std::to_string(c.address) + ", " +
                     std::to_string(c.length) + " bytes");
        TBothProgrammers both("[eeprom]\nmodel = " + std::to_string(c.model) + "\n");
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
    constexpr uint32_t Length = DRIVER_MAX_SPI_TRANSFER;
    std::vector<uint8_t> frame;
    const auto readAt = [&frame](uint32_t at) {
        frame.assign(Length, 0xFF);
        frame[0] = 0x03;
        frame[1] = static_cast<uint8_t>(at >> 16);
        frame[2] = static_cast<uint8_t>(at >> 8);
        frame[3] = static_cast<uint8_t>(at);
        return frame.data();
    };
    uint64_t simUs = 0;
    uint64_t fakeUs = 0;
    for (uint32_t at = 0; at < 1048576; at += Length - 4) {
        const auto times = both.Time([&] { return both.sim.SpiTransfer(0x80, Length, readAt(at)); },
                                     [&] { return both.driver.SpiTransfer(0x80, Length, readAt(at)); });
        simUs += times.first;
        fakeUs += times.second;
    }
    EXPECT_NEAR(static_cast<double>(fakeUs), static_cast<double>(simUs), static_cast<double>(simUs) / 100);
}
