#pragma once

#include "DriverAbi.h"

#include <cstdint>
#include <string>
#include <vector>

// One programmer a driver library reports as present: the device index the program opens it by, where
// it is plugged in and its serial number ("" when it has none).
struct TProgrammerDevice {
    uint32_t Index = 0;
    std::string Path;
    std::string Serial;

    bool operator==(const TProgrammerDevice&) const = default;
};

// The programmers a library's ListDevices reports, checked as any input from outside: at most
// DRIVER_MAX_DEVICES, texts cut at their buffer's end when the library left them unterminated, in
// index order with each index once. Without the entry point the library serves one programmer,
// device index 0.
[[nodiscard]] std::vector<TProgrammerDevice> ListProgrammerDevices(DriverListDevicesFn ListDevices);

// Whether Index is one of the devices listed.
[[nodiscard]] bool DeviceListed(const std::vector<TProgrammerDevice>& Devices, uint32_t Index);
