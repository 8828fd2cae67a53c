#include "DeviceEntries.h"

namespace {

TDeviceEntries Target;
uint32_t TargetIndex = 0;

int32_t RegisterDeviceNotify(uint32_t, const char* Name, DriverNotifyRoutine Routine) {
    return Target.Api.RegisterDeviceNotify(TargetIndex, Name, Routine);
}
int32_t OpenDevice(uint32_t) {
    return Target.Api.OpenDevice(TargetIndex);
}
void CloseDevice(uint32_t) {
    Target.Api.CloseDevice(TargetIndex);
}
int32_t SetStreamMode(uint32_t, uint32_t Mode) {
    return Target.Api.SetStreamMode(TargetIndex, Mode);
}
int32_t SpiTransfer(uint32_t, uint32_t ChipSelect, uint32_t Length, uint8_t* Buffer) {
    return Target.Api.SpiTransfer(TargetIndex, ChipSelect, Length, Buffer);
}
int32_t ReadEeprom(uint32_t, uint32_t Model, uint32_t Address, uint32_t Length, uint8_t* Buffer) {
    return Target.Api.ReadEeprom(TargetIndex, Model, Address, Length, Buffer);
}
int32_t WriteEeprom(uint32_t, uint32_t Model, uint32_t Address, uint32_t Length, uint8_t* Buffer) {
    return Target.Api.WriteEeprom(TargetIndex, Model, Address, Length, Buffer);
}
int32_t WriteEepromPages(uint32_t, uint32_t Model, uint32_t Address, uint32_t Length, uint8_t* Buffer) {
    return Target.EepromPages(TargetIndex, Model, Address, Length, Buffer);
}
int32_t SpiBatch(uint32_t, uint32_t ChipSelect, uint32_t Length, uint8_t* Steps) {
    return Target.Batch(TargetIndex, ChipSelect, Length, Steps);
}
int32_t MicrowireTransfer(uint32_t, uint32_t Format, uint32_t Opcode, uint32_t Address, uint8_t* Word) {
    return Target.Microwire.Transfer(TargetIndex, Format, Opcode, Address, Word);
}
int32_t MicrowireWaitReady(uint32_t, uint32_t TimeoutMs) {
    return Target.Microwire.WaitReady(TargetIndex, TimeoutMs);
}
int32_t MicrowireRead(uint32_t, uint32_t Format, uint32_t Address, uint32_t Length, uint8_t* Buffer) {
    return Target.Microwire.Read(TargetIndex, Format, Address, Length, Buffer);
}

} // namespace

TDeviceEntries EntriesForDevice(const TDeviceEntries& Library, uint32_t Index) {
    if (Index == 0)
        return Library;
    Target = Library;
    TargetIndex = Index;
    TDeviceEntries entries;
    entries.Api = TDriverApi{RegisterDeviceNotify, OpenDevice, CloseDevice, SetStreamMode,
                             SpiTransfer,          ReadEeprom, WriteEeprom};
    entries.Batch = Library.Batch != nullptr ? SpiBatch : nullptr;
    entries.EepromPages = Library.EepromPages != nullptr ? WriteEepromPages : nullptr;
    if (Library.Microwire.Available())
        entries.Microwire = TMicrowireApi{MicrowireTransfer, MicrowireWaitReady, MicrowireRead};
    return entries;
}
