#include "FakeDriverControl.h"

#include "DriverAbi.h"
#include "DriverExportTable.h"

#include <thread>

namespace {

TFakeDriver State;

TFakeCall& Record(unsigned Ordinal, uint32_t Index) {
    State.Calls.push_back(TFakeCall{});
    State.Calls.back().Ordinal = Ordinal;
    State.Calls.back().Index = Index;
    return State.Calls.back();
}

int32_t RegisterDeviceNotify(uint32_t index, const char*, DriverNotifyRoutine routine) {
    Record(DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY, index).RoutineSet = routine != nullptr;
    State.Routine = routine;
    return 1;
}

int32_t OpenDevice(uint32_t index) {
    Record(DRIVER_ORDINAL_OPEN_DEVICE, index);
    return State.OpenResult;
}

void CloseDevice(uint32_t index) {
    Record(DRIVER_ORDINAL_CLOSE_DEVICE, index);
}

int32_t SetStreamMode(uint32_t index, uint32_t mode) {
    Record(DRIVER_ORDINAL_SET_STREAM_MODE, index).Arg1 = mode;
    return 1;
}

int32_t SpiTransfer(uint32_t index, uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    auto& call = Record(DRIVER_ORDINAL_SPI_TRANSFER, index);
    call.Arg1 = chipSelect;
    call.Length = length;
    call.Sent.assign(buffer, buffer + length);
    if (State.Responder)
        State.Responder(length, buffer);
    return State.TransferResult;
}

int32_t EepromCall(unsigned ordinal, uint32_t index, uint32_t model, uint32_t address, uint32_t length,
                   uint8_t* buffer) {
    auto& call = Record(ordinal, index);
    call.Arg1 = model;
    call.Arg2 = address;
    call.Length = length;
    call.Sent.assign(buffer, buffer + length);
    return 1;
}

int32_t ReadEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return EepromCall(DRIVER_ORDINAL_READ_EEPROM, index, model, address, length, buffer);
}

int32_t WriteEeprom(uint32_t index, uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer) {
    return EepromCall(DRIVER_ORDINAL_WRITE_EEPROM, index, model, address, length, buffer);
}

uint32_t ListDevices(DriverDeviceInfo* devices, uint32_t capacity) {
    for (uint32_t i = 0; i < capacity && i < State.Devices.size(); ++i)
        devices[i] = State.Devices[i];
    return State.DevicesPresent;
}

} // namespace

extern "C" TFakeDriver* FakeDriverState() {
    return &State;
}

extern "C" void FakeDriverFire(uint32_t Event) {
    if (auto routine = State.Routine)
        std::thread([routine, Event] { routine(Event); }).join();
}

extern "C" void* DriverExportByOrdinal(unsigned ordinal) {
#ifdef FAKE_DRIVER_OMIT_ORDINAL
    if (ordinal == FAKE_DRIVER_OMIT_ORDINAL)
        return nullptr;
#endif
    if (ordinal == DRIVER_ORDINAL_LIST_DEVICES)
        return State.ListsDevices ? reinterpret_cast<void*>(ListDevices) : nullptr;
    static const TDriverApi entryPoints{RegisterDeviceNotify, OpenDevice, CloseDevice, SetStreamMode,
                                        SpiTransfer,          ReadEeprom, WriteEeprom};
    return DriverEntryByOrdinal(entryPoints, ordinal);
}
