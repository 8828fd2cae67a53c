#pragma once

#include "CliArguments.h"
#include "TSelectedChip.h"

// --org 8|16: the word size of a selected 93-series part with an ORG pin. Without it the part's own
// (16 for ORG-pin parts). Throws ECliUsage for another value, for a part without that word size and for
// --org with a chip of another family.
void SelectMicrowireOrganisation(const TCliArguments& Arguments, TSelectedChip& Chip);
