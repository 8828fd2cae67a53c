#pragma once

#include "MicrowireCommands.h"
#include "TSelectedChip.h"

#include <cstdint>

// The selected chip's instruction format: its address bits for the chosen word size, from the row when
// it gives them, else from the standard 93-series densities. AddressBits 0 in the result: the size fits
// no 93-series part.
[[nodiscard]] TMicrowireFormat SelectedMicrowireFormat(const TSelectedChip& Chip);

// The word sizes the selected part has: bit 0 = 8-bit, bit 1 = 16-bit (both: an ORG pin chooses); a row
// that does not say counts as both.
[[nodiscard]] int MicrowireOrganisations(const TSelectedChip& Chip);

// Chooses the word size for the selected 93-series part (Chip.Microwire): Requested 8 or 16, or 0 for
// the part's own (its only one, else 16, which an ORG pin left open selects on these parts). False,
// leaving the choice as it was, when the part has no such word size.
[[nodiscard]] bool ChooseMicrowireOrg(TSelectedChip& Chip, int Requested);

// Whether the selected chip is a 93-series part.
[[nodiscard]] bool MicrowireSelected(const TSelectedChip& Chip);
