// The driver library's entry points, reached by the program through DriverExportByOrdinal only.
#include "DriverAbi.h"
#include "DriverExportTable.h"
#include "SimLibrary.h"
#include "TMicrowireApi.h"

namespace {

TSimLibrary& Library() {
    return TSimLibrary::Instance();
}

// Runs a call on device `index`; false when the configuration offers no such device.
template <typename TCall>
bool OnDevice(uint32_t index, TCall call) {
    TSimDevice* device = Library().DeviceAt(index);
    return device != nullptr && call(*device);
}

int32_t RegisterDeviceNotify(uint32_t index, const char* /*name*/, DriverNotifyRoutine routine) {
    TSimNotifier* notifier = Library().NotifierAt(index);
    if (notifier == nullptr)
        return 0;
    notifier->SetRoutine(routine);
    return 1;
}

int32_t OpenDevice(uint32_t index) {
    if (!Library().RefreshConfiguration(index))
        return -1;
    TSimDevice* device = Library().DeviceAt(index);
    return device != nullptr ? device->Open() : -1;
}

void CloseDevice(uint32_t index) {
    (void)OnDevice(index, [](TSimDevice& device) {
        device.Close();
        return true;
    });
}

int32_t SetStreamMode(uint32_t index, uint32_t mode) {
    return OnDevice(index, [&](TSimDevice& device) { return device.SetStreamMode(mode); });
}

int32_t SpiTransfer(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    return OnDevice(index,
                    [&](TSimDevice& device) { return device.SpiTransfer(chipSelect, length, buffer); });
}

int32_t ReadEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return OnDevice(index,
                    [&](TSimDevice& device) { return device.ReadEeprom(model, address, length, buffer); });
}

int32_t WriteEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return OnDevice(index,
                    [&](TSimDevice& device) { return device.WriteEeprom(model, address, length, buffer); });
}

int32_t WriteEepromPages(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return OnDevice(
        index, [&](TSimDevice& device) { return device.WriteEepromPages(model, address, length, buffer); });
}

int32_t SpiBatch(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    return OnDevice(index, [&](TSimDevice& device) { return device.SpiBatch(chipSelect, length, steps); });
}

int32_t MicrowireTransfer(uint32_t index, uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word) {
    return OnDevice(
        index, [&](TSimDevice& device) { return device.MicrowireTransfer(format, opcode, address, word); });
}

int32_t MicrowireWaitReady(uint32_t index, uint32_t timeoutMs) {
    return OnDevice(index, [&](TSimDevice& device) { return device.MicrowireWaitReady(timeoutMs); });
}

int32_t MicrowireRead(uint32_t index, uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer) {
    return OnDevice(
        index, [&](TSimDevice& device) { return device.MicrowireRead(format, address, length, buffer); });
}

uint32_t ListDevices(DriverDeviceInfo* devices, uint32_t capacity) {
    return Library().ListDevices(devices, capacity);
}

// The clock of the device opened last: the one the program drives.
uint64_t CurrentTimeUs() {
    return Library().Current().NowUs();
}

// The signatures are checked against the ABI's function types here.
const TDriverApi EntryPoints{RegisterDeviceNotify, OpenDevice, CloseDevice, SetStreamMode,
                             SpiTransfer,          ReadEeprom, WriteEeprom};

const TMicrowireApi MicrowireEntries{MicrowireTransfer, MicrowireWaitReady, MicrowireRead};

constexpr DriverCurrentTimeUsFn Clock = CurrentTimeUs;
constexpr DriverSpiBatchFn Batch = SpiBatch;
constexpr DriverListDevicesFn List = ListDevices;
constexpr DriverWriteEepromFn EepromPages = WriteEepromPages;

} // namespace

extern "C" __attribute__((visibility("default"))) void* DriverExportByOrdinal(unsigned ordinal) {
    // Programs time themselves on the emulated clock, which runs ahead of the host's.
    if (ordinal == DRIVER_ORDINAL_CURRENT_TIME_US)
        return reinterpret_cast<void*>(Clock);
    if (ordinal == DRIVER_ORDINAL_SPI_BATCH)
        return reinterpret_cast<void*>(Batch);
    if (ordinal == DRIVER_ORDINAL_LIST_DEVICES)
        return reinterpret_cast<void*>(List);
    if (ordinal == DRIVER_ORDINAL_WRITE_EEPROM_PAGES)
        return reinterpret_cast<void*>(EepromPages);
    if (void* microwire = MicrowireEntryByOrdinal(MicrowireEntries, ordinal))
        return microwire;
    return DriverEntryByOrdinal(EntryPoints, ordinal);
}
