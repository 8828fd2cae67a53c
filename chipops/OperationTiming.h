#pragma once

#include <cstdint>
#include <string>

// floor(A * B / C) without overflow in the product; 0 when C is 0. A quotient that does not fit 32 bits
// gives the largest value instead of wrapping round to a small one.
[[nodiscard]] uint32_t MulThenDiv(uint32_t A, uint32_t B, uint32_t C);

// "hh:mm:ss:zzz": hours modulo 24, minutes and seconds modulo 60, milliseconds modulo 1000.
[[nodiscard]] std::string ElapsedText(uint32_t Milliseconds);

// Bytes per second; 0 when no time has passed.
[[nodiscard]] uint32_t SpeedOf(uint32_t Bytes, uint32_t Milliseconds);

// Whether the running byte count is at a point where pending window messages are let through.
[[nodiscard]] inline bool IsYieldPoint(uint32_t Position) {
    return Position % 1024 == 0;
}
