// The library's entry points, reached by the program through DriverExportByOrdinal only.
#include "DriverAbi.h"
#include "DriverExportTable.h"
#include "TMicrowireApi.h"
#include "UsbioxLibrary.h"

namespace {

TUsbioxLibrary& Library() {
    return TUsbioxLibrary::Instance();
}

int32_t RegisterDeviceNotify(uint32_t index, const char* /*name*/, DriverNotifyRoutine routine) {
    return Library().RegisterDeviceNotify(index, routine);
}

int32_t OpenDevice(uint32_t index) {
    return Library().OpenDevice(index);
}

void CloseDevice(uint32_t index) {
    Library().CloseDevice(index);
}

int32_t SetStreamMode(uint32_t index, uint32_t mode) {
    return Library().SetStreamMode(index, mode);
}

int32_t SpiTransfer(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    return Library().SpiTransfer(index, chipSelect, length, buffer);
}

int32_t ReadEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return Library().ReadEeprom(index, model, address, length, buffer);
}

int32_t WriteEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return Library().WriteEeprom(index, model, address, length, buffer);
}

int32_t WriteEepromPages(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return Library().WriteEepromPages(index, model, address, length, buffer);
}

int32_t SpiBatch(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    return Library().SpiBatch(index, chipSelect, length, steps);
}

int32_t MicrowireTransfer(uint32_t index, uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word) {
    return Library().MicrowireTransfer(index, format, opcode, address, word);
}

int32_t MicrowireWaitReady(uint32_t index, uint32_t timeoutMs) {
    return Library().MicrowireWaitReady(index, timeoutMs);
}

int32_t MicrowireRead(uint32_t index, uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer) {
    return Library().MicrowireRead(index, format, address, length, buffer);
}

uint32_t ListDevices(DriverDeviceInfo* devices, uint32_t capacity) {
    return Library().ListDevices(devices, capacity);
}

// The signatures are checked against the ABI's function types here.
const TDriverApi EntryPoints{RegisterDeviceNotify, OpenDevice, CloseDevice, SetStreamMode,
                             SpiTransfer,          ReadEeprom, WriteEeprom};
const TMicrowireApi MicrowireEntries{MicrowireTransfer, MicrowireWaitReady, MicrowireRead};

constexpr DriverSpiBatchFn Batch = SpiBatch;
constexpr DriverListDevicesFn List = ListDevices;
constexpr DriverWriteEepromFn EepromPages = WriteEepromPages;

} // namespace

extern "C" __attribute__((visibility("default"))) void* DriverExportByOrdinal(unsigned ordinal) {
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
