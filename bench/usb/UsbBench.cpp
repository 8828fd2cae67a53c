// Modelled time to read a 16 MiB SPI flash through the USB driver and a fake CH341A, against the limit
// the SPI clock sets. The fake charges one USB
// round trip per exchange plus the time the chip clocks the bytes; the figures are virtual time, so
// they do not depend on the machine running the benchmark. Prints figures; never fails.
#include "Ch341Driver.h"
#include "FakeCh341.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t FlashSize = 16u << 20;
constexpr uint32_t ReadChunk = 3932; // data bytes per read frame, as the program reads
constexpr uint32_t ReadFrameOverhead = 4;

struct TResult {
    double seconds = 0;
    bool correct = true;
    std::size_t exchanges = 0;
};

TResult ReadWholeFlash(const TFakeConfig& config, const std::vector<uint8_t>& content) {
    TFakeCh341 device(config);
    device.Flash().WriteContent(0, FlashSize, content.data());
    TCh341Driver driver(device, device.Clock());
    TResult result;
    if (driver.Open().status != TOpenStatus::Opened || !driver.SetStreamMode(0x81)) {
        result.correct = false;
        return result;
    }
    device.ClearLog();
    std::vector<uint8_t> frame(ReadChunk + ReadFrameOverhead);
    const uint64_t start = device.NowUs();
    for (uint32_t address = 0; address < FlashSize; address += ReadChunk) {
        const uint32_t length = std::min(ReadChunk, FlashSize - address);
        std::fill(frame.begin(), frame.end(), 0xFF);
        frame[0] = 0x03;
        frame[1] = static_cast<uint8_t>(address >> 16);
        frame[2] = static_cast<uint8_t>(address >> 8);
        frame[3] = static_cast<uint8_t>(address);
        const bool ok = driver.SpiTransfer(0x80, length + ReadFrameOverhead, frame.data());
        result.correct = result.correct && ok &&
                         std::equal(frame.begin() + ReadFrameOverhead,
                                    frame.begin() + ReadFrameOverhead + length, content.begin() + address);
    }
    result.seconds = static_cast<double>(device.NowUs() - start) / 1e6;
    result.exchanges = device.Exchanges();
    return result;
}

} // namespace

int main() {
    TFakeConfig config;
    config.spi.size = FlashSize;
    config.spi.jedec = {0xEF, 0x40, 0x18};
    config.spi.rems = std::array<uint8_t, 2>{0xEF, 0x17};

    std::vector<uint8_t> content(FlashSize);
    uint32_t state = 1;
    for (uint8_t& byte : content) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }

    const double limit = static_cast<double>(FlashSize) * 8 / config.programmer.spiHz;
    std::printf("usb_bench: reading 16 MiB in %u-byte frames through the fake CH341A\n", ReadChunk);
    std::printf("  model: SPI clock %u Hz, USB round trip %u us per exchange\n", config.programmer.spiHz,
                config.programmer.usbRoundtripUs);
    std::printf("  SPI-clock limit: %.1f s (%.1f KB/s)\n", limit, FlashSize / limit / 1000);
    std::printf("  %12s %10s %12s %10s %s\n", "modelled s", "KB/s", "vs limit", "exchanges", "data");
    const auto wallStart = std::chrono::steady_clock::now();
    const TResult result = ReadWholeFlash(config, content);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("  %12.1f %10.1f %+11.1f%% %10zu %s (simulated in %.1f s)\n", result.seconds,
                FlashSize / result.seconds / 1000, (result.seconds / limit - 1) * 100, result.exchanges,
                result.correct ? "ok" : "WRONG", wall);
    std::printf("  target: within 10%% of the SPI-clock limit\n");
    return 0;
}
