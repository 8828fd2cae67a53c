#pragma once

// Field values in their slot encoding (strings in the ANSI code page, NUL-terminated and zero-filled;
// integers and doubles little-endian) and their text forms.

#include "NqBytes.h"
#include "NqTableDefs.h"

#include <cstdint>
#include <string>
#include <string_view>

// Day 1 is 0001-01-01, so 1899-12-30 is 693594.
[[nodiscard]] std::int32_t DayNumber(int year, int month, int day);
void DateOfDayNumber(std::int32_t dayNumber, int& year, int& month, int& day);

// The text cut to fieldSize bytes of the code page, then NUL and zero bytes to the slot's end.
[[nodiscard]] TBytes StringSlot(std::string_view utf8, std::int32_t fieldSize);
// Integer-like types: ftSmallint, ftWord, ftBoolean, ftInteger, ftAutoInc, ftDate, ftTime, ftLargeint.
[[nodiscard]] TBytes IntegerSlot(TFieldType type, std::int64_t value);
// ftFloat, ftCurrency, ftDateTime.
[[nodiscard]] TBytes FloatSlot(TFieldType type, double value);

// The integer a slot holds (0 for strings, floats and blobs).
[[nodiscard]] std::int64_t SlotInteger(const TNqFieldDef& def, const std::uint8_t* slot);
// Text of a decoded slot: strings as UTF-8, numbers in decimal, booleans "True"/"False", dates
// YYYY-MM-DD, times HH:MM:SS.mmm. Blobs give an empty text.
[[nodiscard]] std::string SlotText(const TNqFieldDef& def, const std::uint8_t* slot);
