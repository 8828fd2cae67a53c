#pragma once

#include "TMicrowireApi.h"
#include "TMicrowireFormat.h"

#include <cstdint>

// The address bits of the standard 93-series densities (93C06 ... 93C86) in 8- or 16-bit organisation;
// 0 for a size no 93-series part has. The 93C56 and 93C76 send one don't-care bit more than they need,
// the same instruction length as their larger siblings.
[[nodiscard]] uint32_t MicrowireAddressBits(uint32_t ChipSize, bool Org16);

// The instructions the chip operations use, over the driver's Microwire entry points. Each returns the
// driver's verdict: false when the transfer failed (the chip itself answers nothing to them).
[[nodiscard]] bool MicrowireEnableWrite(const TMicrowireApi& Api, uint32_t Index,
                                        const TMicrowireFormat& Format);
[[nodiscard]] bool MicrowireDisableWrite(const TMicrowireApi& Api, uint32_t Index,
                                         const TMicrowireFormat& Format);
[[nodiscard]] bool MicrowireEraseAll(const TMicrowireApi& Api, uint32_t Index,
                                     const TMicrowireFormat& Format);
// Writes the word at byte offset ByteAddress (a whole word) from Word (low byte first for 16-bit words).
[[nodiscard]] bool MicrowireWriteWord(const TMicrowireApi& Api, uint32_t Index,
                                      const TMicrowireFormat& Format, uint32_t ByteAddress,
                                      const uint8_t* Word);
[[nodiscard]] bool MicrowireRead(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format,
                                 uint32_t ByteAddress, uint32_t Length, uint8_t* Buffer);
