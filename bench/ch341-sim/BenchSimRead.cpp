// Host CPU time to move a 16 MiB read through the emulated programmer in 3937-byte transfers, the
// largest the program makes, and the time the same read takes on the emulated clock.
#include "DriverAbi.h"
#include "ch341sim.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <vector>

namespace {

// CPU time of the whole process, not wall time, in seconds.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename TFunction>
TFunction Symbol(void* library, const char* name) {
    return reinterpret_cast<TFunction>(dlsym(library, name));
}

} // namespace

int main() {
    // When the emulator library cannot be loaded, the program prints why and still exits with 0.
    void* library = dlopen(CH341SIM_LIBRARY, RTLD_NOW);
    if (library == nullptr) {
        std::printf("cannot load %s: %s\n", CH341SIM_LIBRARY, dlerror());
        return 0;
    }
    auto exportByOrdinal = Symbol<DriverExportByOrdinalFn>(library, DRIVER_EXPORT_SYMBOL);
    auto configure = Symbol<decltype(&ch341sim_configure)>(library, "ch341sim_configure");
    auto getStats = Symbol<decltype(&ch341sim_get_stats)>(library, "ch341sim_get_stats");
    // The driver calls are not looked up by name; they come from the ordinal lookup function the
    // library exports.
    auto openDevice = reinterpret_cast<DriverOpenDeviceFn>(exportByOrdinal(DRIVER_ORDINAL_OPEN_DEVICE));
    auto setStreamMode =
        reinterpret_cast<DriverSetStreamModeFn>(exportByOrdinal(DRIVER_ORDINAL_SET_STREAM_MODE));
    auto spiTransfer = reinterpret_cast<DriverSpiTransferFn>(exportByOrdinal(DRIVER_ORDINAL_SPI_TRANSFER));
    // configure signals failure with 0 and openDevice with -1. The configured size matches Total
    // below.
    if (configure("[spi]\nsize = 16777216\n") == 0 || openDevice(0) == -1) {
        std::printf("cannot set up the emulated programmer\n");
        return 0;
    }
    setStreamMode(0, 0x81);

    constexpr uint32_t Total = 16u << 20;
    constexpr uint32_t Chunk = DRIVER_MAX_SPI_TRANSFER - 5; // a fast read frame: opcode, address, dummy
    std::vector<uint8_t> frame(DRIVER_MAX_SPI_TRANSFER);
    uint64_t checksum = 0;
    const double start = CpuSeconds();
    for (uint32_t position = 0; position < Total; position += Chunk) {
        // The last transfer is shorter and carries only the bytes left up to Total.
        const uint32_t length = position + Chunk <= Total ? Chunk : Total - position;
        frame[0] = 0x0B;
        // The address goes most significant byte first in three bytes, for example 0x012345 as 01
        // 23 45, which covers all of 16 MiB.
        frame[1] = static_cast<uint8_t>(position >> 16);
        frame[2] = static_cast<uint8_t>(position >> 8);
        frame[3] = static_cast<uint8_t>(position);
        frame[4] = 0x00;
        // Only the data part is refilled before each transfer; the five header bytes were set just
        // above.
        std::fill(frame.begin() + 5, frame.begin() + 5 + length, 0xFF);
        spiTransfer(0, 0x80, length + 5, frame.data());
        // The last data byte of each transfer's buffer is summed and printed, so the results are
        // used.
        checksum += frame[5 + length - 1];
    }
    const double cpu = CpuSeconds() - start;
    Ch341SimStats stats{};
    // The transfer count and emulated microseconds come from the emulator's own counters, not from
    // this loop.
    getStats(&stats);
    std::printf("16 MiB read in %llu transfers of up to 3937 bytes: host CPU %.3f s, emulated time %.1f s "
                "(checksum %llu)\n",
                static_cast<unsigned long long>(stats.transfers), cpu,
                static_cast<double>(stats.virtual_us) / 1e6, static_cast<unsigned long long>(checksum));
    return 0;
}
