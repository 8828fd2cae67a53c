#pragma once

#include "TIniFile.h"

#include <cstdint>

// The history's byte budget: [Config] UndoBudgetMiB, whole MiB from 1 to 2048; a value outside that
// (or not a number) is taken as the default, 64 MiB.
inline constexpr const char* UndoBudgetKey = "UndoBudgetMiB";
inline constexpr int UndoBudgetDefaultMiB = 64;

[[nodiscard]] int64_t UndoBudgetBytes(const TIniFile& Ini);
