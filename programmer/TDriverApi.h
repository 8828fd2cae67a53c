#pragma once

#include "DriverAbi.h"
#include "TDriverEntry.h"

// The seven entry points of the driver library, bound by export ordinal. Every entry is always
// callable: entries the library could not supply are bound to stand-ins that fail (OpenDevice answers
// -1), so a missing or incomplete library leaves the program not connected instead of calling null.
struct TDriverApi {
    TDriverEntry<DriverRegisterDeviceNotifyFn> RegisterDeviceNotify;
    TDriverEntry<DriverOpenDeviceFn> OpenDevice;
    TDriverEntry<DriverCloseDeviceFn> CloseDevice;
    TDriverEntry<DriverSetStreamModeFn> SetStreamMode;
    TDriverEntry<DriverSpiTransferFn> SpiTransfer;
    TDriverEntry<DriverReadEepromFn> ReadEeprom;
    TDriverEntry<DriverWriteEepromFn> WriteEeprom;

    // The stand-ins that answer "no device" to every call.
    [[nodiscard]] static TDriverApi Unbound();
};
