#pragma once

#include "CliArguments.h"
#include "TDriverApi.h"
#include "TOperationTexts.h"
#include "TSelectedChip.h"

// vellcrest-cli sr and unprotect on the selected SPI flash (Chip), over an open programmer.
//   sr                                   each register as hex, its named bits and the protected range
//   sr --write SR1=0x00[,SR2=0x02]       writes the named registers, reads back and compares
//   unprotect                            removes the family's whole protection scheme
// A write that would set a one-time lock bit is refused without --lock-permanently. Returns the exit
// status: 0 done, 1 the chip did not take the value or stays protected.
[[nodiscard]] int RunStatusRegisterCommand(const TCliArguments& Arguments, const TSelectedChip& Chip,
                                           const TDriverApi& Api, const TOperationTexts& Texts);
