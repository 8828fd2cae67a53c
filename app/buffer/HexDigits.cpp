#include "HexDigits.h"

namespace bufferdetail {

std::optional<uint32_t> ParseHex(std::string_view Text, size_t MaxDigits) {
    if (Text.empty() || Text.size() > MaxDigits || MaxDigits > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : Text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

std::string NotAValidInteger(std::string_view Text) {
    return "'" + std::string(Text) + "' is not a valid integer value";
}

} // namespace bufferdetail
