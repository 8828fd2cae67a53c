#pragma once

// How a dataset asks its filter to compare strings; a set of the flags below.
using TFilterOptions = unsigned;

// Strings compare and LIKE patterns match without regard to case.
inline constexpr TFilterOptions foCaseInsensitive = 1u << 0;
// A "*" in a string constant is an ordinary character instead of ending the compared prefix.
inline constexpr TFilterOptions foNoPartialCompare = 1u << 1;
