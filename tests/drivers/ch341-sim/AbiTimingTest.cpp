// The emulated programmer's clock: what each call costs on a real CH341A, and how a program reads it.
#include "SimAbiFixture.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for the life of a scope, putting back what was there.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    ~TScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Writes a 24C256 whole in calls of `step` bytes; returns the emulated time it took.
uint64_t EepromWriteUs(TSimDriver& sim, uint32_t step) {
    sim.Start("[eeprom]\nmodel = 8\n");
    std::vector<uint8_t> data(32768, 0x5A);
    sim.resetStats();
    for (uint32_t at = 0; at < data.size(); at += step)
        EXPECT_NE(sim.writeEeprom(0, 8, at, step, data.data() + at), 0);
    return sim.Stats().virtual_us;
}

} // namespace

TEST_F(SimAbiTest, TheClockEntryPointAndTheControlCallShowTheEmulatedTime) {
    sim.Start("");
    const uint64_t before = sim.currentTimeUs();
    EXPECT_EQ(sim.nowUs(), before);
    sim.resetStats();
    (void)sim.Status();
    EXPECT_EQ(sim.currentTimeUs() - before, 1156u) << "one status poll";
    EXPECT_EQ(sim.Stats().virtual_us, 1156u);
}

TEST_F(SimAbiTest, ABulkReadOf4MiBTakesWhatARealCh341ATakes) {
    // Measured on real boards: about 33 s for a 4 MiB W25Q32 with the fastest tools.
    sim.Start("[spi]\nsize = 4194304\njedec = EF4016\n");
    sim.resetStats();
    constexpr uint32_t Chunk = DRIVER_MAX_SPI_TRANSFER - 4;
    std::vector<uint8_t> frame(DRIVER_MAX_SPI_TRANSFER);
    for (uint32_t at = 0; at < 4194304; at += Chunk) {
        const uint32_t length = std::min(Chunk, 4194304 - at);
        frame[0] = 0x03;
        frame[1] = static_cast<uint8_t>(at >> 16);
        frame[2] = static_cast<uint8_t>(at >> 8);
        frame[3] = static_cast<uint8_t>(at);
        ASSERT_NE(sim.spiTransfer(0, 0x80, length + 4, frame.data()), 0);
    }
    const double seconds = static_cast<double>(sim.Stats().virtual_us) / 1e6;
    EXPECT_GT(seconds, 33.0 * 0.95);
    EXPECT_LT(seconds, 33.0 * 1.05);
}

TEST_F(SimAbiTest, AnEepromWriteCostsAWriteCycleForEveryPieceTheDriverSends) {
    // The driver stores 64-byte pages on a 24C256 (the smallest page of that size in the chip table),
    // each clocked at 100 kHz and waited out by polling: the time does not depend on how the caller splits
    // the data in whole pages, a 24C256 takes 512 write cycles, and a caller's 16-byte pieces cost a cycle
    // each.
    const uint64_t whole = EepromWriteUs(sim, 32768);
    EXPECT_EQ(EepromWriteUs(sim, 64), whole);
    EXPECT_EQ(EepromWriteUs(sim, 256), whole);
    EXPECT_GT(whole, 512u * 5000);
    EXPECT_LT(whole, 512u * 15000);
    EXPECT_GT(EepromWriteUs(sim, 16), 2048u * 5000);
}

TEST_F(SimAbiTest, TheEnvironmentPicksTheTimingOfAConfigurationThatNamesNone) {
    {
        TScopedEnvironment timing("CH341SIM_TIMING", "max");
        sim.Start("[spi]\nsize = 65536\n");
        sim.Command(0x06);
        sim.AddressCommand(0x20, 0);
        EXPECT_EQ(sim.WaitReady(), 346) << "400 ms at 1156 us per poll";
        sim.Start("[programmer]\ntiming = typical\n[spi]\nsize = 65536\n");
        sim.Command(0x06);
        sim.AddressCommand(0x20, 0);
        EXPECT_EQ(sim.WaitReady(), 38);
    }
    TScopedEnvironment timing("CH341SIM_TIMING", "slow");
    EXPECT_EQ(sim.configure(""), 0);
    EXPECT_NE(std::string(sim.lastError()).find("CH341SIM_TIMING"), std::string::npos) << sim.lastError();
}
