#include "TDriverCallCheck.h"

namespace {

template <typename Entry>
Entry Counted(const Entry& Real, int& Count) {
    return Real != nullptr ? Real.CountingFailuresIn(Count) : Entry{};
}

} // namespace

TDriverCallCheck::TDriverCallCheck(const TDriverApi& Real, const TSpiBatchEntry& Batch,
                                   const TEepromPagesEntry& EepromPages)
    : Checked(Real), CheckedBatch(Counted(Batch, FailureCount)),
      CheckedEepromPages(Counted(EepromPages, FailureCount)) {
    Checked.SpiTransfer = Counted(Real.SpiTransfer, FailureCount);
    Checked.ReadEeprom = Counted(Real.ReadEeprom, FailureCount);
    Checked.WriteEeprom = Counted(Real.WriteEeprom, FailureCount);
}

TMicrowireApi TDriverCallCheck::Microwire(const TMicrowireApi& Real) const {
    if (!Real.Available())
        return {};
    return TMicrowireApi{Counted(Real.Transfer, FailureCount), Real.WaitReady,
                         Counted(Real.Read, FailureCount)};
}
