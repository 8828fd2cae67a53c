#include "TDriverCallCheck.h"

namespace {

const TDriverApi* Real = nullptr;
DriverSpiBatchFn RealBatch = nullptr;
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

int32_t CheckedSpiBatch(uint32_t Index, uint32_t ChipSelect, uint32_t Length, uint8_t* Steps) {
    return Count(RealBatch(Index, ChipSelect, Length, Steps));
}

} // namespace

TDriverCallCheck::TDriverCallCheck(const TDriverApi& RealApi, DriverSpiBatchFn Batch) : Checked(RealApi) {
    Real = &RealApi;
    RealBatch = Batch;
    CheckedBatch = Batch != nullptr ? CheckedSpiBatch : nullptr;
    FailureCount = 0;
    Checked.SpiTransfer = CheckedSpiTransfer;
    Checked.ReadEeprom = CheckedReadEeprom;
    Checked.WriteEeprom = CheckedWriteEeprom;
}

TDriverCallCheck::~TDriverCallCheck() {
    Real = nullptr;
    RealBatch = nullptr;
}

int TDriverCallCheck::Failures() const {
    return FailureCount;
}
