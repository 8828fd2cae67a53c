#pragma once

#include "SimConfig.h"

#include <cstdint>

// What one USB exchange with the programmer costs on its clock: the round trip, and every 32-byte
// segment it carries. The emulated programmer and the fake CH341A behind the USB driver charge the same.
[[nodiscard]] inline uint64_t UsbExchangeUs(const TProgrammerConfig& programmer, uint64_t segments) {
    return programmer.usbRoundtripUs + segments * programmer.usbPacketUs;
}
