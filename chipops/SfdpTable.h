#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// What a chip's discoverable parameter table (read with 0x5A) says about it, as far as reading,
// programming and erasing need: the basic flash parameter table's density, erase types, page size and
// address width. Everything comes from the chip, so each field is checked before it is believed.
enum class TSfdpAddressMode { ThreeByte, ThreeOrFourByte, FourByte };

struct TSfdpEraseType {
    uint32_t Size = 0;
    uint8_t Opcode = 0;
    bool operator==(const TSfdpEraseType&) const = default;
};

struct TSfdpFacts {
    bool Present = false; // a table with a believable basic flash parameter table was read
    std::string Note;     // why an answer was not taken as a table (empty when Present or no answer)
    uint64_t DensityBytes = 0;
    std::vector<TSfdpEraseType> EraseTypes; // smallest first
    uint32_t PageSize = 0;                  // 0 = the table does not say
    TSfdpAddressMode AddressMode = TSfdpAddressMode::ThreeByte;
    uint8_t MajorRevision = 0;
    uint8_t MinorRevision = 0;
};

// Reads Into.size() bytes of the parameter space from Address; false = nothing could be read.
using TSfdpReader = std::function<bool(uint32_t Address, std::span<uint8_t> Into)>;

// The parameter space is addressed with 24 bits, but no table lies this far in; a header pointing
// further is taken as garbage rather than read.
constexpr uint32_t SfdpSpaceLimit = 0x10000;
// The longest basic flash parameter table read (the newest layout has 20 double words).
constexpr uint32_t SfdpBasicTableMaxDwords = 20;
// The first layout had 9 double words; a shorter table lacks the erase types.
constexpr uint32_t SfdpBasicTableMinDwords = 9;

// Reads the header, finds the basic flash parameter table and decodes it. Never reads more than a few
// hundred bytes, whatever the answers say.
[[nodiscard]] TSfdpFacts ReadSfdpTable(const TSfdpReader& Read);

// The bytes of a standard table (header, one parameter header, a 16 double word basic table at 0x30)
// for a chip of these facts; the emulated programmer answers 0x5A with it.
[[nodiscard]] std::vector<uint8_t> BuildSfdpTable(uint64_t DensityBytes, uint32_t PageSize,
                                                  std::span<const TSfdpEraseType> EraseTypes,
                                                  TSfdpAddressMode AddressMode);
