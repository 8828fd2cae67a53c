#pragma once

#include "BufferCompare.h"
#include "CliJson.h"

#include <string>

// How `compare` reports: one line per differing range ("0x00001000-0x00001FFF 4096"), a line about the
// sizes when they differ, and "equal" or "differ: N bytes in M ranges" last.
[[nodiscard]] std::string ComparisonLines(const TBufferComparison& Result, const std::string& NameA,
                                          const std::string& NameB);

// The same as JSON members: sizes, counts and the ranges as {"start","end","count"} objects.
[[nodiscard]] TJsonObject ComparisonJson(const TBufferComparison& Result, const std::string& NameA,
                                         const std::string& NameB);
