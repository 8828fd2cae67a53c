#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Hex-text and number-text conversions of the hex editor, also used by the find and go-to commands.

// Pairs of hex digits (either case) to bytes, first digit the high nibble (swapped with swapNibbles).
// Characters that are not hex digits are skipped; a trailing single digit is dropped.
[[nodiscard]] std::vector<uint8_t> HexTextToBytes(std::string_view text, bool swapNibbles);
// The same over 16-bit text; one byte value per unit, ready for BuildSearchPattern.
[[nodiscard]] std::u16string HexTextToBytes(std::u16string_view text, bool swapNibbles);

// Two upper-case hex digits per byte, high digit first (low first with swapNibbles).
[[nodiscard]] std::string BytesToHexText(const uint8_t* data, int count, bool swapNibbles);

// "0x1F", "$1F", "1Fh": hex; "17o", "o17": octal; "101%", "%101": binary; otherwise decimal with an
// optional sign. Raises EHexEditor for text that is not a number of that form or does not fit 32 bits.
[[nodiscard]] int ParseNumberText(std::string_view text);

// Upper-cases text and reads it as digits of radix (2..16). Empty text gives 0. A character that is
// not a digit of the radix raises "Invalid character %s, cannot convert using radix %xh"; a value
// beyond 32 bits raises too. Values of 0x80000000 and more come back as negative numbers, as 32-bit
// words do.
[[nodiscard]] int ParseDigits(std::string_view text, int radix);

// The digits of value in radix (2..16), upper case, left-padded with "0" to minDigits. A value of 0
// with minDigits 0 gives the empty text.
[[nodiscard]] std::string FormatDigits(uint32_t value, int radix, int minDigits);
