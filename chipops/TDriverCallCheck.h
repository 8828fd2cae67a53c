#pragma once

#include "TDriverApi.h"
#include "TMicrowireApi.h"

// Counts the driver's data transfers that report failure while an operation runs. The SPI command
// procedures pass transfer results through without judging them, and a status poll over a dead link
// even reads as "ready", so the operations look at this count after every chunk instead.
//
// Only calls made through the entries this check hands out are counted; they must not outlive it.
class TDriverCallCheck {
public:
    // Batch, EepromPages: the library's batch and EEPROM page-writing entry points, or null when it has
    // none.
    explicit TDriverCallCheck(const TDriverApi& Real, const TSpiBatchEntry& Batch = {},
                              const TEepromPagesEntry& EepromPages = {});
    TDriverCallCheck(const TDriverCallCheck&) = delete;
    TDriverCallCheck& operator=(const TDriverCallCheck&) = delete;

    // The driver's entry points, with the data transfers counted.
    [[nodiscard]] const TDriverApi& Api() const { return Checked; }
    // The batch entry point with its failures counted too; null when the library has none.
    [[nodiscard]] const TSpiBatchEntry& SpiBatch() const { return CheckedBatch; }
    // The EEPROM page writing, counted too; null when the library has none.
    [[nodiscard]] const TEepromPagesEntry& WriteEepromPages() const { return CheckedEepromPages; }
    // The driver's Microwire transfers and reads, counted too; its wait for ready is passed through as
    // it is, because there a 0 is the chip's answer (still busy), not a failed transfer.
    [[nodiscard]] TMicrowireApi Microwire(const TMicrowireApi& Real) const;
    [[nodiscard]] int Failures() const { return FailureCount; }

private:
    // Raised through the counting entries, also of a check the caller holds as const.
    mutable int FailureCount = 0;
    TDriverApi Checked;
    TSpiBatchEntry CheckedBatch;
    TEepromPagesEntry CheckedEepromPages;
};
