#pragma once

#include "DriverAbi.h"

#include <cstdint>
#include <functional>
#include <vector>

// A driver library that records every call it gets. Tests load it through the same ordinal binding as
// a real driver, then reach its recorder through these functions (exported by name, test use only).
struct TFakeCall {
    unsigned Ordinal = 0;
    uint32_t Index = 0;
    uint32_t Arg1 = 0; // chip select, mode, or EEPROM model
    uint32_t Arg2 = 0; // EEPROM address
    uint32_t Length = 0;
    std::vector<uint8_t> Sent; // the bytes handed to the driver
    bool RoutineSet = false;   // RegisterDeviceNotify: a routine (true) or a cancel (false)
};

struct TFakeDriver {
    std::vector<TFakeCall> Calls;
    int32_t OpenResult = 1;
    int32_t TransferResult = 1;
    // Answers an SPI transfer in place; by default the bytes come back unchanged.
    std::function<void(uint32_t Length, uint8_t* Buffer)> Responder;
    void (*Routine)(uint32_t) = nullptr;
    // ListDevices is exported while this is set (at the time the library is bound): it fills in
    // Devices and answers DevicesPresent.
    bool ListsDevices = false;
    std::vector<DriverDeviceInfo> Devices;
    uint32_t DevicesPresent = 0;
};

extern "C" TFakeDriver* FakeDriverState();
// Calls the registered notification routine from a new thread, as hardware drivers do, and waits for it.
extern "C" void FakeDriverFire(uint32_t Event);
