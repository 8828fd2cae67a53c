#include "TDriverCallCheck.h"

namespace {

const TDriverApi* Real = nullptr;
DriverSpiBatchFn RealBatch = nullptr;
DriverWriteEepromFn RealEepromPages = nullptr;
TMicrowireApi RealMicrowire;
int FailureCount = 0;

int32_t Count(int32_t Result) {
    if (Result == 0)
        ++FailureCount;
    return Result;
}

int32_t CheckedSpiTransfer(uint32_t Index, uint32_t ChipSelect, uint32_t Length, uint8_t* Buffer) {
    return Count(Real->SpiTransfer(Index, ChipSelect, Length, Buffer));
}

int32_t CheckedReadEeprom(uint32_t Index, uint32_t Model, uint32_t Address, uint32_t Length,
                          uint8_t* Buffer) {
    return Count(Real->ReadEeprom(Index, Model, Address, Length, Buffer));
}

int32_t CheckedWriteEeprom(uint32_t Index, uint32_t Model, uint32_t Address, uint32_t Length,
                           uint8_t* Buffer) {
    return Count(Real->WriteEeprom(Index, Model, Address, Length, Buffer));
}

int32_t CheckedWriteEepromPages(uint32_t Index, uint32_t Model, uint32_t Address, uint32_t Length,
                                uint8_t* Buffer) {
    return Count(RealEepromPages(Index, Model, Address, Length, Buffer));
}

int32_t CheckedSpiBatch(uint32_t Index, uint32_t ChipSelect, uint32_t Length, uint8_t* Steps) {
    return Count(RealBatch(Index, ChipSelect, Length, Steps));
}

int32_t CheckedMicrowireTransfer(uint32_t Index, uint32_t Format, uint32_t Opcode, uint32_t Address,
                                 uint8_t* Word) {
    return Count(RealMicrowire.Transfer(Index, Format, Opcode, Address, Word));
}

int32_t CheckedMicrowireRead(uint32_t Index, uint32_t Format, uint32_t Address, uint32_t Length,
                             uint8_t* Buffer) {
    return Count(RealMicrowire.Read(Index, Format, Address, Length, Buffer));
}

} // namespace

const TMicrowireApi& TDriverCallCheck::Microwire(const TMicrowireApi& RealApi) const {
    RealMicrowire = RealApi;
    CheckedMicrowire = RealApi.Available()
                           ? TMicrowireApi{CheckedMicrowireTransfer, RealApi.WaitReady, CheckedMicrowireRead}
                           : TMicrowireApi{};
    return CheckedMicrowire;
}

TDriverCallCheck::TDriverCallCheck(const TDriverApi& RealApi, DriverSpiBatchFn Batch,
                                   DriverWriteEepromFn EepromPages)
    : Checked(RealApi) {
    Real = &RealApi;
    RealBatch = Batch;
    CheckedBatch = Batch != nullptr ? CheckedSpiBatch : nullptr;
    RealEepromPages = EepromPages;
    CheckedEepromPages = EepromPages != nullptr ? CheckedWriteEepromPages : nullptr;
    FailureCount = 0;
    Checked.SpiTransfer = CheckedSpiTransfer;
    Checked.ReadEeprom = CheckedReadEeprom;
    Checked.WriteEeprom = CheckedWriteEeprom;
}

TDriverCallCheck::~TDriverCallCheck() {
    Real = nullptr;
    RealBatch = nullptr;
    RealEepromPages = nullptr;
    RealMicrowire = {};
}

int TDriverCallCheck::Failures() const {
    return FailureCount;
}
