#pragma once

#include "DriverAbi.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One driver library under the contract: its DriverExportByOrdinal, and the hands that reach the
// programmer from outside (the plug, the chips in the socket). After Reset the programmer is plugged in
// and holds the default chips: a 25-series flash answering EF 40 17 and a 24C02 (model 1).
class TDriverTarget {
public:
    virtual ~TDriverTarget() = default;

    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual DriverExportByOrdinalFn Exports() = 0;
    virtual void Reset() = 0;
    virtual void Plug() = 0;
    virtual void Unplug() = 0;
    // Waits until every event so far has reached the notification routine.
    virtual void FlushEvents() = 0;
    virtual void PutFlash(uint32_t address, std::span<const uint8_t> data) = 0;
    [[nodiscard]] virtual std::vector<uint8_t> TakeEeprom(uint32_t address, uint32_t length) = 0;
};

TDriverTarget* SimTarget();
TDriverTarget* UsbTarget();
