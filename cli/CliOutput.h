#pragma once

#include "CliArguments.h"
#include "CliJson.h"
#include "Family.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TChipInfo;
struct TChipListRow;

// How vellcrest-cli reports: --json (one JSON object per line on stdout), --quiet (the outcome only:
// no progress and status lines) and -v (driver and probe details on stderr).
struct TCliOutput {
    bool Json = false;
    bool Quiet = false;
    bool Verbose = false;

    [[nodiscard]] static TCliOutput Of(const TCliArguments& Arguments);

    // A line of details on stderr, with -v only.
    void Detail(const std::string& Text) const;
};

// The identification bytes and opcodes of a chip, by their database field names.
[[nodiscard]] std::vector<std::pair<const char*, uint16_t>> ChipInfoBytes(const TChipInfo& Info);

// The fields only the 25 and 93 EEPROM families have, for a chip of one of them.
[[nodiscard]] std::vector<std::pair<const char*, int32_t>> FamilyInfoFields(const TChipInfo& Info);

// The family as --family names it: "24", "25", "25e" or "93".
[[nodiscard]] const char* FamilyWord(Family Family);
// Adds "family": 24, 25 and 93 as numbers, "25e" as text.
void AddFamily(TJsonObject& Object, int32_t ChipType);

[[nodiscard]] TJsonObject ChipRowJson(const TChipListRow& Row);
[[nodiscard]] TJsonObject ChipInfoJson(const TChipInfo& Info);

// Prints the object as one line on stdout.
void PrintJsonLine(const TJsonObject& Object);
