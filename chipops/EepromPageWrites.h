#pragma once

#include "TDriverApi.h"

#include <cstdint>

// Programming a 24-series EEPROM through the driver's page writing (several pages to one USB exchange)
// when the library offers it, else through WriteEeprom as before.

// The bytes one program step hands the driver: with page writing a step as large as one exchange
// carries at the usual I2C clock (32 pages of 64 bytes, about a third of a second), so the pages go in
// few exchanges and the progress still moves; without it the step the operations always took. A whole
// number of pages of every size class.
[[nodiscard]] int32_t EepromProgramChunkSize(const TEepromPagesEntry& EepromPages, int32_t Fallback);

// Writes Length bytes from Data at Address; the driver's result (0 for failure).
int32_t WriteEepromChunk(const TDriverApi& Api, const TEepromPagesEntry& EepromPages, uint32_t Index,
                         uint32_t Model, uint32_t Address, uint32_t Length, uint8_t* Data);
