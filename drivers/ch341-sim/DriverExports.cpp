// The driver library's entry points, reached by the program through DriverExportByOrdinal only.
#include "DriverAbi.h"
#include "DriverExportTable.h"
#include "SimLibrary.h"
#include "TMicrowireApi.h"

namespace {

// The emulation has one programmer: device index 0.
bool IsOurDevice(uint32_t index) {
    return index == 0;
}

TSimDevice& Device() {
    return TSimLibrary::Instance().Device();
}

int32_t RegisterDeviceNotify(uint32_t index, const char* /*name*/, DriverNotifyRoutine routine) {
    if (!IsOurDevice(index))
        return 0;
    TSimLibrary::Instance().Notifier().SetRoutine(routine);
    return 1;
}

int32_t OpenDevice(uint32_t index) {
    if (!IsOurDevice(index) || !TSimLibrary::Instance().RefreshConfiguration())
        return -1;
    return Device().Open();
}

void CloseDevice(uint32_t index) {
    if (IsOurDevice(index))
        Device().Close();
}

int32_t SetStreamMode(uint32_t index, uint32_t mode) {
    return IsOurDevice(index) && Device().SetStreamMode(mode);
}

int32_t SpiTransfer(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    return IsOurDevice(index) && Device().SpiTransfer(chipSelect, length, buffer);
}

int32_t ReadEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return IsOurDevice(index) && Device().ReadEeprom(model, address, length, buffer);
}

int32_t WriteEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return IsOurDevice(index) && Device().WriteEeprom(model, address, length, buffer);
}

int32_t WriteEepromPages(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return IsOurDevice(index) && Device().WriteEepromPages(model, address, length, buffer);
}

int32_t SpiBatch(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    return IsOurDevice(index) && Device().SpiBatch(chipSelect, length, steps);
}

int32_t MicrowireTransfer(uint32_t index, uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word) {
    return IsOurDevice(index) && Device().MicrowireTransfer(format, opcode, address, word);
}

int32_t MicrowireWaitReady(uint32_t index, uint32_t timeoutMs) {
    return IsOurDevice(index) && Device().MicrowireWaitReady(timeoutMs);
}

int32_t MicrowireRead(uint32_t index, uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer) {
    return IsOurDevice(index) && Device().MicrowireRead(format, address, length, buffer);
}

uint64_t CurrentTimeUs() {
    return Device().NowUs();
}

// The signatures are checked against the ABI's function types here.
const TDriverApi EntryPoints{RegisterDeviceNotify, OpenDevice, CloseDevice, SetStreamMode,
                             SpiTransfer,          ReadEeprom, WriteEeprom};

const TMicrowireApi MicrowireEntries{MicrowireTransfer, MicrowireWaitReady, MicrowireRead};

constexpr DriverCurrentTimeUsFn Clock = CurrentTimeUs;
constexpr DriverSpiBatchFn Batch = SpiBatch;
constexpr DriverWriteEepromFn EepromPages = WriteEepromPages;

} // namespace

extern "C" __attribute__((visibility("default"))) void* DriverExportByOrdinal(unsigned ordinal) {
    // Programs time themselves on the emulated clock, which runs ahead of the host's.
    if (ordinal == DRIVER_ORDINAL_CURRENT_TIME_US)
        return reinterpret_cast<void*>(Clock);
    if (ordinal == DRIVER_ORDINAL_SPI_BATCH)
        return reinterpret_cast<void*>(Batch);
    if (ordinal == DRIVER_ORDINAL_WRITE_EEPROM_PAGES)
        return reinterpret_cast<void*>(EepromPages);
    if (void* microwire = MicrowireEntryByOrdinal(MicrowireEntries, ordinal))
        return microwire;
    return DriverEntryByOrdinal(EntryPoints, ordinal);
}
