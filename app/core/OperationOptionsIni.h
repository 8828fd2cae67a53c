#pragma once

#include "TIniFile.h"
#include "TOperationOptions.h"

// The seven operation options in the OperOption section, read at start-up in this order and written
// all together, in the same order, when the options dialog is confirmed.
[[nodiscard]] TOperationOptions ReadOperationOptions(const TIniFile& Ini);
void WriteOperationOptions(TIniFile& Ini, const TOperationOptions& Options);
