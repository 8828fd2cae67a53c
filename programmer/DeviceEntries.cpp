/*
 * Binds each library entry point to a fixed device index through OnDevice, so code that always
 * passes device 0 reaches the chosen programmer. Index 0 returns the library's own entries
 * unchanged.
 */
#include "DeviceEntries.h"

TDeviceEntries EntriesForDevice(const TDeviceEntries& Library, uint32_t Index) {
    if (Index == 0)
        return Library;
    const TDriverApi& api = Library.Api;
    TDeviceEntries entries;
    entries.Api = TDriverApi{api.RegisterDeviceNotify.OnDevice(Index), api.OpenDevice.OnDevice(Index),
                             api.CloseDevice.OnDevice(Index),          api.SetStreamMode.OnDevice(Index),
                             api.SpiTransfer.OnDevice(Index),          api.ReadEeprom.OnDevice(Index),
                             api.WriteEeprom.OnDevice(Index)};
    // Optional entries are bound only when the library has them; otherwise they stay
    // default-constructed.
    if (Library.Batch != nullptr)
        entries.Batch = Library.Batch.OnDevice(Index);
    if (Library.EepromPages != nullptr)
        entries.EepromPages = Library.EepromPages.OnDevice(Index);
    if (Library.Microwire.Available())
        entries.Microwire = TMicrowireApi{Library.Microwire.Transfer.OnDevice(Index),
                                          Library.Microwire.WaitReady.OnDevice(Index),
                                          Library.Microwire.Read.OnDevice(Index)};
    return entries;
}
