#pragma once

#include "ChipIdentification.h"

#include <cstdint>
#include <string>
#include <vector>

// One SPI flash row of the chip database with the facts identification weighs.
struct TChipIdRow {
    std::string Manufacture;
    std::string ChipName;
    std::string ChipSize;
    std::string Voltage; // empty when the database does not say
    int64_t Size = 0;
    int32_t SectorSize = 0;
    uint16_t ManufactureID = 0;
    uint16_t TypeID = 0;
    uint16_t CapacityID = 0;
    uint16_t DeviceID = 0;
    uint16_t RDID = 0; // the opcode that reads its ID: 0x9F, or 0x15 on older parts
    uint16_t RMDI = 0; // the opcode that reads its manufacturer/device pair: 0x90 or 0xAB
};

enum class TIdentifyOutcome {
    NoChip,   // nothing answered: empty socket or a chip not answering
    Unstable, // the answers changed between reads: reseat the chip
    Found,    // one or more rows fit (Candidates)
    SfdpOnly, // no row fits, but the chip describes itself (Answers.Sfdp)
    Unknown,  // no row fits and the chip does not describe itself: only the IDs are known
};

struct TIdentifyResult {
    TIdentifyOutcome Outcome = TIdentifyOutcome::NoChip;
    std::vector<TChipIdRow> Candidates; // in the database's order
};

// Matches the answers against the rows: the three-byte JEDEC ID first, then the manufacturer/device
// pairs of older parts (read with the row's own command); the rows found are then narrowed by the
// device byte of 0x90/0xAB and by the table's density and erase sizes, each narrowing applied only
// when it leaves at least one row. Several rows that still fit are all returned: the choice is the
// user's.
[[nodiscard]] TIdentifyResult MatchChipIds(const TChipIdAnswers& Answers,
                                           const std::vector<TChipIdRow>& Rows);
