// A driver library in front of the emulated programmer that records the SPI frames going out.
#include "RecordingDriver.h"

#include "DriverAbi.h"

#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

DriverExportByOrdinalFn EmulatorExports() {
    static const DriverExportByOrdinalFn exports = [] {
        void* library = dlopen(CH341SIM_LIBRARY, RTLD_NOW);
        return library == nullptr
                   ? nullptr
                   : reinterpret_cast<DriverExportByOrdinalFn>(dlsym(library, DRIVER_EXPORT_SYMBOL));
    }();
    return exports;
}

DriverSpiTransferFn EmulatorSpiTransfer = nullptr;
DriverSpiBatchFn EmulatorSpiBatch = nullptr;
bool Recording = false;
std::vector<uint8_t> Frames;

void Append(uint32_t Value) {
    uint8_t bytes[sizeof Value];
    std::memcpy(bytes, &Value, sizeof Value);
    Frames.insert(Frames.end(), bytes, bytes + sizeof Value);
}

int32_t RecordingSpiTransfer(uint32_t Index, uint32_t ChipSelect, uint32_t Length, uint8_t* Buffer) {
    if (Recording && Buffer != nullptr) {
        Append(ChipSelect);
        Append(Length);
        Frames.insert(Frames.end(), Buffer, Buffer + Length);
    }
    return EmulatorSpiTransfer(Index, ChipSelect, Length, Buffer);
}

int32_t RecordingSpiBatch(uint32_t Index, uint32_t ChipSelect, uint32_t Length, uint8_t* Steps) {
    if (Recording && Steps != nullptr) {
        Append(ChipSelect | RECORDER_BATCH_FLAG);
        Append(Length);
        Frames.insert(Frames.end(), Steps, Steps + Length);
    }
    return EmulatorSpiBatch(Index, ChipSelect, Length, Steps);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* DriverExportByOrdinal(unsigned Ordinal) {
    const DriverExportByOrdinalFn exports = EmulatorExports();
    if (exports == nullptr)
        return nullptr;
    void* entry = exports(Ordinal);
    if (Ordinal == DRIVER_ORDINAL_SPI_BATCH && entry != nullptr) {
        EmulatorSpiBatch = reinterpret_cast<DriverSpiBatchFn>(entry);
        return reinterpret_cast<void*>(&RecordingSpiBatch);
    }
    if (Ordinal != DRIVER_ORDINAL_SPI_TRANSFER || entry == nullptr)
        return entry;
    EmulatorSpiTransfer = reinterpret_cast<DriverSpiTransferFn>(entry);
    return reinterpret_cast<void*>(&RecordingSpiTransfer);
}

extern "C" __attribute__((visibility("default"))) void recorder_start(void) {
    Frames.clear();
    Recording = true;
}

extern "C" __attribute__((visibility("default"))) const uint8_t* recorder_stop(size_t* Size) {
    Recording = false;
    *Size = Frames.size();
    return Frames.data();
}
