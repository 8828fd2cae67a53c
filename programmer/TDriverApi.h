#pragma once

#include "DriverAbi.h"

// The seven entry points of the driver library, bound by export ordinal. Every pointer is always
// callable: entries the library could not supply are bound to stand-ins that fail (OpenDevice answers
// -1), so a missing or incomplete library leaves the program not connected instead of calling null.
struct TDriverApi {
    DriverRegisterDeviceNotifyFn RegisterDeviceNotify;
    DriverOpenDeviceFn OpenDevice;
    DriverCloseDeviceFn CloseDevice;
    DriverSetStreamModeFn SetStreamMode;
    DriverSpiTransferFn SpiTransfer;
    DriverReadEepromFn ReadEeprom;
    DriverWriteEepromFn WriteEeprom;

    // The stand-ins that answer "no device" to every call.
    [[nodiscard]] static TDriverApi Unbound();
};
