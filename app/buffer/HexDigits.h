#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Hexadecimal digits as the buffer commands read and write them: either case on reading, upper case
// on writing.
namespace bufferdetail {

// Value of each character as a hex digit, -1 for every other character.
inline constexpr std::array<int8_t, 256> HexDigitValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = 0; c < 10; ++c)
        values['0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c) {
        values['A' + c] = static_cast<int8_t>(10 + c);
        values['a' + c] = static_cast<int8_t>(10 + c);
    }
    return values;
}();

inline constexpr char UpperHexDigits[] = "0123456789ABCDEF";

[[nodiscard]] inline int HexDigitValue(char c) {
    return HexDigitValues[static_cast<unsigned char>(c)];
}

// The value of Text read as hex digits; nothing when it is empty, longer than MaxDigits or holds a
// character that is not a hex digit.
[[nodiscard]] std::optional<uint32_t> ParseHex(std::string_view Text, size_t MaxDigits);

// Value as two upper-case hex digits.
[[nodiscard]] inline std::string HexByte(uint32_t Value) {
    return {UpperHexDigits[(Value >> 4) & 0x0F], UpperHexDigits[Value & 0x0F]};
}

// The error text of a number that cannot be read, quoting the text.
[[nodiscard]] std::string NotAValidInteger(std::string_view Text);

} // namespace bufferdetail
