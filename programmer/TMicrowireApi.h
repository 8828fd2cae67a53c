#pragma once

#include "DriverAbi.h"
#include "TDriverEntry.h"

// The optional Microwire entry points of a driver library (ordinals 102-104). A library offers all three
// or none; Available() says which.
struct TMicrowireApi {
    TDriverEntry<DriverMicrowireTransferFn> Transfer;
    TDriverEntry<DriverMicrowireWaitReadyFn> WaitReady;
    TDriverEntry<DriverMicrowireReadFn> Read;

    [[nodiscard]] bool Available() const {
        return Transfer != nullptr && WaitReady != nullptr && Read != nullptr;
    }

    // The three from a library's export function; all null unless it exports every one of them.
    [[nodiscard]] static TMicrowireApi Bind(DriverExportByOrdinalFn Export) {
        TMicrowireApi api{
            reinterpret_cast<DriverMicrowireTransferFn>(Export(DRIVER_ORDINAL_MICROWIRE_TRANSFER)),
            reinterpret_cast<DriverMicrowireWaitReadyFn>(Export(DRIVER_ORDINAL_MICROWIRE_WAIT_READY)),
            reinterpret_cast<DriverMicrowireReadFn>(Export(DRIVER_ORDINAL_MICROWIRE_READ))};
        return api.Available() ? api : TMicrowireApi{};
    }
};

// The body of a driver library's DriverExportByOrdinal for the Microwire ordinals; null for others.
inline void* MicrowireEntryByOrdinal(const TMicrowireApi& Entries, unsigned Ordinal) {
    switch (Ordinal) {
    case DRIVER_ORDINAL_MICROWIRE_TRANSFER:
        return reinterpret_cast<void*>(Entries.Transfer.Function());
    case DRIVER_ORDINAL_MICROWIRE_WAIT_READY:
        return reinterpret_cast<void*>(Entries.WaitReady.Function());
    case DRIVER_ORDINAL_MICROWIRE_READ:
        return reinterpret_cast<void*>(Entries.Read.Function());
    default:
        return nullptr;
    }
}
