#pragma once

#include "TDriverApi.h"

// The body of a driver library's DriverExportByOrdinal: the entry point of an ordinal, null for an
// ordinal the library does not export.
inline void* DriverEntryByOrdinal(const TDriverApi& Entries, unsigned Ordinal) {
    switch (Ordinal) {
    case DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY:
        return reinterpret_cast<void*>(Entries.RegisterDeviceNotify.Function());
    case DRIVER_ORDINAL_OPEN_DEVICE:
        return reinterpret_cast<void*>(Entries.OpenDevice.Function());
    case DRIVER_ORDINAL_CLOSE_DEVICE:
        return reinterpret_cast<void*>(Entries.CloseDevice.Function());
    case DRIVER_ORDINAL_SET_STREAM_MODE:
        return reinterpret_cast<void*>(Entries.SetStreamMode.Function());
    case DRIVER_ORDINAL_SPI_TRANSFER:
        return reinterpret_cast<void*>(Entries.SpiTransfer.Function());
    case DRIVER_ORDINAL_READ_EEPROM:
        return reinterpret_cast<void*>(Entries.ReadEeprom.Function());
    case DRIVER_ORDINAL_WRITE_EEPROM:
        return reinterpret_cast<void*>(Entries.WriteEeprom.Function());
    default:
        return nullptr;
    }
}
