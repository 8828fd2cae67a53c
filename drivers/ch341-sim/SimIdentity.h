#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct TSpiConfig;

// The identification answers of the emulated flash that go beyond the three JEDEC bytes and the REMS
// pair: JEDEC continuation bytes, silence to 0x9F, an RES answer of its own, the 0x15 pair of older
// parts and a discoverable parameter table. Set by the [spi] keys jedec, res, id15 and sfdp.
struct TSimIdentity {
    uint8_t jedecBank = 0;    // 0x7F continuation bytes sent before the manufacturer byte
    bool jedecSilent = false; // the chip does not answer 0x9F (the bus floats high)
    // The answer to 0xAB: unset = the REMS device byte (none without REMS); empty = no answer; one
    // byte = that signature, repeated; two bytes = a manufacturer/device pair, repeated.
    std::optional<std::vector<uint8_t>> res;
    std::optional<std::array<uint8_t, 2>> oldId; // the answer to 0x15; unset = none
    bool sfdp = false; // auto: a standard table built from the size, page and erase commands

    bool operator==(const TSimIdentity&) const = default;
};

// The flash's answer to an identification command (0x9F, 0x90, 0xAB, 0x15, 0x5A), in place.
void AnswerSimIdentification(const TSpiConfig& Config, uint8_t Opcode, uint8_t* Buffer, std::size_t Length);
