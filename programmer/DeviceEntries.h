#pragma once

#include "TDriverApi.h"
#include "TMicrowireApi.h"

#include <cstdint>

// The entry points that take a device index, as one set.
struct TDeviceEntries {
    TDriverApi Api = TDriverApi::Unbound();
    TSpiBatchEntry Batch;
    TEepromPagesEntry EepromPages;
    TMicrowireApi Microwire;
};

// The chip operations address the programmer as device 0, wherever they run; with several programmers
// the chosen one's index is put in here instead, so no operation needs to know which one it runs on.
// For device 0 the library's own entries come back; for another, entries that call the library's with
// that index.
[[nodiscard]] TDeviceEntries EntriesForDevice(const TDeviceEntries& Library, uint32_t Index);
