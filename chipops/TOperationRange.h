#pragma once

#include <cstdint>

// The part of the chip an operation works on, [Begin, End) with End exclusive. The default, an empty
// range, stands for the whole chip.
struct TOperationRange {
    uint32_t Begin = 0;
    uint32_t End = 0;

    [[nodiscard]] bool WholeChip() const { return End <= Begin; }
    [[nodiscard]] uint32_t Length() const { return WholeChip() ? 0 : End - Begin; }
    [[nodiscard]] bool operator==(const TOperationRange&) const = default;
};

// Begin rounded down and End rounded up to multiples of Unit, End kept within Limit; an empty range or a
// Unit of 0 is returned as it is.
[[nodiscard]] TOperationRange RoundOut(TOperationRange Range, uint32_t Unit, uint32_t Limit);
