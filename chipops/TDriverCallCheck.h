#pragma once

#include "TDriverApi.h"
#include "TMicrowireApi.h"

// Counts the driver's data transfers that report failure while an operation runs. The SPI command
// procedures pass transfer results through without judging them, and a status poll over a dead link
// even reads as "ready", so the operations look at this count after every chunk instead.
//
// The driver's entry points carry no context, so the count is process-wide: one check at a time, on the
// thread that runs the operations.
class TDriverCallCheck {
public:
    // Batch, EepromPages: the library's batch and EEPROM page-writing entry points, or null when it has
    // none.
    explicit TDriverCallCheck(const TDriverApi& Real, DriverSpiBatchFn Batch = nullptr,
                              DriverWriteEepromFn EepromPages = nullptr);
    ~TDriverCallCheck();
    TDriverCallCheck(const TDriverCallCheck&) = delete;
    TDriverCallCheck& operator=(const TDriverCallCheck&) = delete;

    // The driver's entry points, with the data transfers counted.
    [[nodiscard]] const TDriverApi& Api() const { return Checked; }
    // The batch entry point with its failures counted too; null when the library has none.
    [[nodiscard]] DriverSpiBatchFn SpiBatch() const { return CheckedBatch; }
    // The EEPROM page writing, counted too; null when the library has none.
    [[nodiscard]] DriverWriteEepromFn WriteEepromPages() const { return CheckedEepromPages; }
    // The driver's Microwire transfers and reads, counted too; its wait for ready is passed through as
    // it is, because there a 0 is the chip's answer (still busy), not a failed transfer.
    [[nodiscard]] const TMicrowireApi& Microwire(const TMicrowireApi& Real) const;
    [[nodiscard]] int Failures() const;

private:
    TDriverApi Checked;
    DriverSpiBatchFn CheckedBatch = nullptr;
    DriverWriteEepromFn CheckedEepromPages = nullptr;
    mutable TMicrowireApi CheckedMicrowire;
};
