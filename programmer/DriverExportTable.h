#pragma once

#include "TDriverApi.h"

// The body of a driver library's DriverExportByOrdinal: the entry point of an ordinal, null for an
// ordinal the library does not export.
inline void* DriverEntryByOrdinal(const TDriverApi& Entries, unsigned Ordinal) {
    switch (Ordinal) {
    case DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY:
        return reinterpret_cast<void*>(Entries.RegisterDeviceNotify);
    case DRIVER_ORDINAL_OPEN_DEVICE:
        return reinterpret_cast<void*>(Entries.OpenDevice);
    case DRIVER_ORDINAL_CLOSE_DEVICE:
        return reinterpret_cast<void*>(Entries.CloseDevice);
    case DRIVER_ORDINAL_SET_STREAM_MODE:
        return reinterpret_cast<void*>(Entries.SetStreamMode);
    case DRIVER_ORDINAL_SPI_TRANSFER:
        return reinterpret_cast<void*>(Entries.SpiTransfer);
    case DRIVER_ORDINAL_READ_EEPROM:
        return reinterpret_cast<void*>(Entries.ReadEeprom);
    case DRIVER_ORDINAL_WRITE_EEPROM:
        return reinterpret_cast<void*>(Entries.WriteEeprom);
    default:
        return nullptr;
    }
}
